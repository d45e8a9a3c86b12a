#include "instrument/usb/k_usbD2XX.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

using namespace sonavix;

Td2xx::Td2xx(QObject* owner) : QObject(owner) {}

Td2xx::~Td2xx() = default;

int Td2xx::report(const char* label, FT_STATUS st)
{
    if (st != FT_OK)
        FT_Error_Report(QString::fromLatin1(label), static_cast<int>(st));
    return static_cast<int>(st);
}

QString Td2xx::status_text(const QString& ErrStr, int status)
{
    switch (status) {
    case 1: return ErrStr + " Invalid handle..." + "\r" + "wait a moment and try again";
    case 2: return ErrStr + " - Device not found...";
    case 3: return ErrStr + " - Device not opened...";
    case 4: return ErrStr + " - General IO error...";
    case 5: return ErrStr + " - Insufficient resources...";
    case 6: return ErrStr + " - Invalid parameter...";
    case 7: return ErrStr + " - Invalid baud rate...";
    case 8: return ErrStr + " Device not opened for erase...";
    case 9: return ErrStr + " Device not opened for write...";
    case 10: return ErrStr + " - Failed to write...";
    case 11: return ErrStr + " - EEPROM read failed...";
    case 12: return ErrStr + " - EEPROM write failed...";
    case 13: return ErrStr + " - EEPROM erase failed...";
    case 14: return ErrStr + " - EEPROM not present...";
    case 15: return ErrStr + " - EEPROM not programmed...";
    case 16: return ErrStr + " - Invalid arguments...";
    case 17: return ErrStr + " - Other error ...";
    case 100: return ErrStr + " - wrong adapter id";
    case 200: return ErrStr + " - no adapter info found";
    default: return {};
    }
}

QString Td2xx::FT_Error_Report(const QString& ErrStr, int PortStatus)
{
    ft_err = PortStatus;
    if (!FT_Enable_Error_Report || PortStatus == 0)
        return {};
    last_err = status_text(ErrStr, PortStatus);
    return last_err;
}

// --- device list and identification -----------------------------------------------------------

int Td2xx::GetFTDeviceCount()
{
    return report("GetFTDeviceCount", FT_ListDevices(&FT_Device_Count));
}

int Td2xx::GetFTDeviceSerialNo(std::uint32_t DeviceIndex)
{
    FT_STATUS st = FT_ListDevices(DeviceIndex, SerialNumber, sizeof SerialNumber, FT_OPEN_BY_SERIAL_NUMBER);
    if (st == FT_OK)
        FT_Device_String = QString::fromLatin1(SerialNumber, static_cast<int>(strnlen(SerialNumber, sizeof SerialNumber)));
    return report("GetFTDeviceSerialNo", st);
}

int Td2xx::GetFTDeviceDescription(std::uint32_t DeviceIndex)
{
    FT_STATUS st = FT_ListDevices(DeviceIndex, Description, sizeof Description, FT_OPEN_BY_DESCRIPTION);
    if (st == FT_OK)
        FT_Device_String = QString::fromLatin1(Description, static_cast<int>(strnlen(Description, sizeof Description)));
    return report("GetFTDeviceDescription", st);
}

int Td2xx::GetFTDeviceLocation(std::uint32_t DeviceIndex)
{
    FT_STATUS st = FT_ListDevices(DeviceIndex, &LocID);
    if (st == FT_OK)
        FT_Device_Location = LocID;
    return report("GetFTDeviceLocation", st);
}

int Td2xx::Create_USB_Device_List()
{
    return report("FT_CreateDeviceInfoList", FT_CreateDeviceInfoList(&FT_Device_Count));
}

int Td2xx::Get_USB_Device_List()
{
    // The list is sized by the count of an earlier call; the layer writes no more than that
    // and says how many there are now, so a list that grew is fetched once more.
    FT_DeviceInfoList.assign(FT_Device_Count, FT_Device_Info_Node{});
    std::uint32_t n = 0;
    FT_STATUS st = FT_GetDeviceInfoList(FT_DeviceInfoList.data(), static_cast<std::uint32_t>(FT_DeviceInfoList.size()), &n);
    if (st == FT_OK && n > FT_DeviceInfoList.size()) {
        FT_DeviceInfoList.assign(n, FT_Device_Info_Node{});
        st = FT_GetDeviceInfoList(FT_DeviceInfoList.data(), n, &n);
    }
    if (st == FT_OK) {
        FT_DeviceInfoList.resize(std::min<std::size_t>(n, FT_DeviceInfoList.size()));
        FT_Device_Count = static_cast<std::uint32_t>(FT_DeviceInfoList.size());
    }
    return report("FT_GetDeviceInfoList", st);
}

int Td2xx::Get_USB_Device_List_Detail(std::uint32_t Index)
{
    USB_Device_Info_Node = FT_Device_Info_Node{};
    auto& n = USB_Device_Info_Node;
    return report("FT_GetDeviceInfoListDetail",
                  FT_GetDeviceInfoDetail(Index, &n.Flags, &n.DeviceType, &n.ID, &n.LocID, n.SerialNumber,
                                         n.Description, &n.DeviceHandle));
}

int Td2xx::USB_FT_GetDeviceInfo()
{
    std::uint32_t type = 0, id = 0;
    FT_STATUS st = FT_GetDeviceInfo(FT_HANDLE, &type, &id, SerialNumber, Description);
    if (st == FT_OK) {
        FT_VID = id >> 16;
        FT_PID = id & 0xFFFF;
    }
    return report("FT_GetDeviceInfo ", st);
}

// --- open and close ---------------------------------------------------------------------------

int Td2xx::Open_USB_Device() { return Open_USB_Device_by_index(0); }

int Td2xx::Open_USB_Device_by_index(std::uint32_t DevIndex)
{
    FT_STATUS st = FT_Open(static_cast<int>(DevIndex), &FT_HANDLE);
    open_detail = QString::fromStdString(last_error_detail());
    if (st == FT_OK)
        last_ok_HANDLE = FT_HANDLE;
    return report("FT_Open", st);
}

int Td2xx::Open_USB_Device_By_Serial_Number(const QString& s)
{
    SetDeviceString(s);
    FT_STATUS st = FT_OpenEx(FT_Device_String_Buffer, FT_OPEN_BY_SERIAL_NUMBER, &FT_HANDLE);
    open_detail = QString::fromStdString(last_error_detail());
    if (st == FT_OK)
        last_ok_HANDLE = FT_HANDLE;
    return report("Open_USB_Device_By_Serial_Number", st);
}

int Td2xx::Open_USB_Device_By_Device_Description(const QString& s)
{
    SetDeviceString(s);
    FT_STATUS st = FT_OpenEx(FT_Device_String_Buffer, FT_OPEN_BY_DESCRIPTION, &FT_HANDLE);
    open_detail = QString::fromStdString(last_error_detail());
    if (st == FT_OK)
        last_ok_HANDLE = FT_HANDLE;
    return report("Open_USB_Device_By_Device_Description", st);
}

int Td2xx::Open_USB_Device_By_Device_Location(std::uint32_t Location)
{
    FT_STATUS st = FT_OpenEx(Location, FT_OPEN_BY_LOCATION, &FT_HANDLE);
    open_detail = QString::fromStdString(last_error_detail());
    if (st == FT_OK)
        last_ok_HANDLE = FT_HANDLE;
    return report("Open_USB_Device_By_Device_Location", st);
}

int Td2xx::Close_USB_Device() { return report("FT_Close", FT_Close(FT_HANDLE)); }

// --- data -------------------------------------------------------------------------------------

int Td2xx::Read_USB_Device_Buffer(std::uint32_t Read_Count)
{
    std::uint32_t got = 0;
    FT_STATUS st = FT_Read(FT_HANDLE, FT_In_Buffer.data(), std::min(Read_Count, buffer_size), &got);
    FT_IO_Status = static_cast<std::int32_t>(st);
    if (proapp && QCoreApplication::instance())
        QCoreApplication::processEvents();
    report("FT_Read", st);
    return static_cast<int>(got);
}

int Td2xx::Write_USB_Device_Buffer(std::uint32_t Write_Count)
{
    std::uint32_t written = 0;
    FT_STATUS st = FT_Write(FT_HANDLE, FT_Out_Buffer.data(), std::min(Write_Count, buffer_size), &written);
    FT_IO_Status = static_cast<std::int32_t>(st);
    report("FT_Write", st);
    return static_cast<int>(written);
}

int Td2xx::Get_USB_Device_QueueStatus()
{
    return report("FT_GetQueueStatus", FT_GetQueueStatus(FT_HANDLE, &FT_Q_Bytes));
}

int Td2xx::Get_USB_Device_Status()
{
    return report("FT_GetStatus", FT_GetStatus(FT_HANDLE, &FT_Q_Bytes, &FT_TxQ_Bytes, &FT_Event_Status));
}

int Td2xx::Purge_both() { return report("FT_Purge RX", FT_Purge(FT_HANDLE, FT_PURGE_RX | FT_PURGE_TX)); }
int Td2xx::Purge_USB_Device_Out() { return report("FT_Purge RX", FT_Purge(FT_HANDLE, FT_PURGE_RX)); }
int Td2xx::Purge_USB_Device_In() { return report("FT_Purge TX", FT_Purge(FT_HANDLE, FT_PURGE_TX)); }

int Td2xx::Set_USB_Device_TimeOuts(std::uint32_t ReadTimeOut, std::uint32_t WriteTimeOut)
{
    return report("FT_SetTimeouts", FT_SetTimeouts(FT_HANDLE, ReadTimeOut, WriteTimeOut));
}

int Td2xx::Set_USB_Parameters(std::uint32_t InSize, std::uint32_t OutSize)
{
    return report("FT_SetUSBParameters ", FT_SetUSBParameters(FT_HANDLE, InSize, OutSize));
}

int Td2xx::Get_USB_Device_LatencyTimer()
{
    return report("FT_GetLatencyTimer ", FT_GetLatencyTimer(FT_HANDLE, &FT_LatencyRd));
}

int Td2xx::Set_USB_Device_LatencyTimer(std::uint8_t Latenz)
{
    return report("FT_SetLatencyTimer ", FT_SetLatencyTimer(FT_HANDLE, Latenz));
}

int Td2xx::Get_USB_Device_BitMode(std::uint8_t& BitMode)
{
    return report("FT_GetBitMode ", FT_GetBitMode(FT_HANDLE, &BitMode));
}

int Td2xx::Set_USB_Device_BitMode(std::uint8_t Mask, std::uint8_t Enable)
{
    return report("FT_SetBitMode ", FT_SetBitMode(FT_HANDLE, Mask, Enable));
}

int Td2xx::Stop_USB_Device_InTask() { return report("FT_StopInTask", FT_StopInTask(FT_HANDLE)); }
int Td2xx::Restart_USB_Device_InTask() { return report("FT_RestartInTask", FT_RestartInTask(FT_HANDLE)); }

int Td2xx::loesche_in()
{
    int st = Get_USB_Device_QueueStatus();
    while (st == 0 && FT_Q_Bytes > 0) {
        if (Read_USB_Device_Buffer(FT_Q_Bytes) <= 0)
            break; // the queue said bytes wait but none came: stop rather than spin
        st = Get_USB_Device_QueueStatus();
    }
    return st;
}

// --- line -------------------------------------------------------------------------------------

int Td2xx::Set_USB_Device_BaudRate() { return report("FT_SetBaudRate", FT_SetBaudRate(FT_HANDLE, FT_Current_Baud)); }

int Td2xx::Set_USB_Device_BaudRate_Divisor(std::uint16_t Divisor)
{
    return report("FT_SetDivisor", FT_SetDivisor(FT_HANDLE, Divisor));
}

int Td2xx::Set_USB_Device_DataCharacteristics()
{
    return report("FT_SetDataCharacteristics", FT_SetDataCharacteristics(FT_HANDLE, FT_Current_DataBits,
                                                                         FT_Current_StopBits, FT_Current_Parity));
}

int Td2xx::Set_USB_Device_FlowControl()
{
    return report("FT_SetFlowControl",
                  FT_SetFlowControl(FT_HANDLE, FT_Current_FlowControl, FT_XON_Value, FT_XOFF_Value));
}

int Td2xx::Set_USB_Device_RTS() { return report("FT_SetRTS", FT_SetRts(FT_HANDLE)); }
int Td2xx::Clr_USB_Device_RTS() { return report("FT_ClrRTS", FT_ClrRts(FT_HANDLE)); }
int Td2xx::Set_USB_Device_DTR() { return report("FT_SetDTR", FT_SetDtr(FT_HANDLE)); }
int Td2xx::Clr_USB_Device_DTR() { return report("FT_ClrDTR", FT_ClrDtr(FT_HANDLE)); }

int Td2xx::Get_USB_Device_ModemStatus()
{
    return report("FT_GetModemStatus", FT_GetModemStatus(FT_HANDLE, &FT_Modem_Status));
}

int Td2xx::Set_USB_Device_Chars()
{
    return report("FT_SetChars", FT_SetChars(FT_HANDLE, FT_EVENT_Value, FT_Event_On ? 1 : 0, FT_ERROR_Value,
                                             FT_Error_On ? 1 : 0));
}

int Td2xx::Set_USB_Device_Break_On() { return report("FT_SetBreakOn", FT_SetBreakOn(FT_HANDLE)); }
int Td2xx::Set_USB_Device_Break_Off() { return report("FT_SetBreakOff", FT_SetBreakOff(FT_HANDLE)); }

int Td2xx::Set_USB_Device_Event_Notification(std::uint32_t EventMask)
{
    return report("FT_SetEventNotification ", FT_SetEventNotification(FT_HANDLE, EventMask, FT_Event_Handle));
}

int Td2xx::Set_USB_Device_Reset_Pipe_Retry_Count(std::uint32_t RetryCount)
{
    return report("FT_SetResetPipeRetryCount", FT_SetResetPipeRetryCount(FT_HANDLE, RetryCount));
}

int Td2xx::SetDeadmanTimeout(std::uint32_t tiout) { return report("FT_dead RX", FT_SetDeadmanTimeout(FT_HANDLE, tiout)); }

// --- device -----------------------------------------------------------------------------------

int Td2xx::Reset_USB_Device() { return report("FT_ResetDevice", FT_ResetDevice(FT_HANDLE)); }
int Td2xx::Reset_USB_Port() { return report("FT_ResetPort", FT_ResetPort(FT_HANDLE)); }
int Td2xx::Cycle_USB_Port() { return report("FT_CyclePort", FT_CyclePort(FT_HANDLE)); }

int Td2xx::Get_USB_Driver_Version(std::uint32_t& DrVersion)
{
    return report("FT_GetDriverVersion", FT_GetDriverVersion(FT_HANDLE, &DrVersion));
}

int Td2xx::configure_opened(const TOpenSetup& setup, std::uint32_t& DrVersion, std::uint32_t& last_ok_handle)
{
    int st = Get_USB_Driver_Version(DrVersion);
    if (st == 0) {
        last_ok_handle = FT_HANDLE;
        st = Reset_USB_Device();
    }
    if (st == 0)
        st = Set_USB_Device_TimeOuts(setup.ReadTimeOut, setup.WriteTimeOut);
    if (st == 0)
        st = Set_USB_Parameters(setup.InSize, setup.OutSize);
    if (st == 0)
        st = Set_USB_Device_LatencyTimer(setup.Latency);
    if (st == 0)
        st = Purge_USB_Device_In();
    if (st == 0)
        st = Purge_USB_Device_Out();
    return st;
}

int Td2xx::Get_USB_Library_Version(std::uint32_t& LbVersion)
{
    return report("FT_GetLibraryVersion", FT_GetLibraryVersion(&LbVersion));
}

int Td2xx::reload(std::uint16_t wVID, std::uint16_t wPID) { return report("FT_reload", FT_Reload(wVID, wPID)); }
int Td2xx::rescan() { return report("FT_rescan", FT_Rescan()); }

// --- EEPROM -----------------------------------------------------------------------------------

int Td2xx::ee_read_version(std::uint32_t version)
{
    EEDataBuffer = FT_PROGRAM_DATA{};
    EEDataBuffer.Signature1 = 0;
    EEDataBuffer.Signature2 = 0xFFFFFFFF;
    EEDataBuffer.Version = version;
    EEDataBuffer.Manufacturer = Manufacturer;
    EEDataBuffer.ManufacturerId = ManufacturerID;
    EEDataBuffer.Description = Description;
    EEDataBuffer.SerialNumber = SerialNumber;
    return report("FT_EE_Read ", FT_EE_Read(FT_HANDLE, &EEDataBuffer));
}

int Td2xx::USB_FT_EE_Read() { return ee_read_version(0); }
int Td2xx::USB_FT_C_EE_Read() { return ee_read_version(1); }
int Td2xx::USB_FT_R_EE_Read() { return ee_read_version(2); }
int Td2xx::USB_FT_EE_Program() { return report("FT_EE_Read ", FT_EE_Program(FT_HANDLE, &EEDataBuffer)); }

int Td2xx::USB_FT_WriteEE(std::uint32_t WordAddr, std::uint16_t WordData)
{
    return static_cast<int>(FT_WriteEE(FT_HANDLE, WordAddr, WordData));
}

int Td2xx::USB_FT_ReadEE(std::uint32_t WordAddr) { return static_cast<int>(FT_ReadEE(FT_HANDLE, WordAddr, &WordRead)); }

int Td2xx::USB_FT_EraseEE() { return static_cast<int>(FT_EraseEE(FT_HANDLE)); }

int Td2xx::USB_FT_EE_UARead()
{
    std::uint32_t n = 0;
    FT_STATUS st = FT_EE_UARead(FT_HANDLE, UserData, sizeof UserData, &n);
    if (st == FT_OK)
        FT_UA_Size = static_cast<std::int32_t>(n);
    return report("FT_EE_UARead ", st);
}

int Td2xx::USB_FT_EE_UAWrite()
{
    const auto n = static_cast<std::uint32_t>(std::clamp<std::int32_t>(FT_UA_Size, 0, sizeof UserData));
    return report("FT_EE_UAWrite ", FT_EE_UAWrite(FT_HANDLE, UserData, n));
}

int Td2xx::USB_FT_EE_UASize()
{
    std::uint32_t n = 0;
    FT_STATUS st = FT_EE_UASize(FT_HANDLE, &n);
    if (st == FT_OK)
        FT_UA_Size = static_cast<std::int32_t>(n);
    return report("FT_EE_UASize ", st);
}

// --- helpers ----------------------------------------------------------------------------------

QString Td2xx::GetDeviceString() const
{
    return QString::fromLatin1(FT_Device_String_Buffer,
                               static_cast<int>(strnlen(FT_Device_String_Buffer, sizeof FT_Device_String_Buffer)));
}

void Td2xx::SetDeviceString(const QString& S)
{
    const QByteArray b = S.left(49).toLatin1();
    std::memset(FT_Device_String_Buffer, 0, sizeof FT_Device_String_Buffer);
    std::memcpy(FT_Device_String_Buffer, b.constData(), static_cast<std::size_t>(b.size()));
}

QString Td2xx::word_to_version(std::uint32_t h)
{
    const QString hex = QString::number(h, 16).toUpper().rightJustified(6, QLatin1Char('0')).left(6);
    return hex.mid(0, 2) + "." + hex.mid(2, 2) + "." + hex.mid(4, 2);
}

void Td2xx::Get_VIDPID(std::uint32_t&, std::uint32_t&) {}
