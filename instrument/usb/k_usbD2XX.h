#pragma once
// Td2xx: one FTDI device handle and one method per call of the D2XX layer. Every method passes
// the handle and the wrapper's fields, returns the layer's status unchanged (0 = OK) and, when
// it is not 0, turns it into a text through FT_Error_Report. All reads land in FT_In_Buffer and
// all writes leave from FT_Out_Buffer, both inside the object, so transfers never allocate.
#include "platform/d2xx/d2xx.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

using FT_Device_Info_Node = sonavix::FT_Device_Info_Node;

class Td2xx : public QObject {
public:
    static constexpr std::uint32_t buffer_size = 65536;

    explicit Td2xx(QObject* owner = nullptr);
    ~Td2xx() override;

    // --- fields ---
    std::uint32_t FT_VID = 0;
    std::uint32_t FT_PID = 0;
    std::uint32_t FT_Current_Baud = 0;
    std::uint8_t FT_Current_DataBits = 0;
    std::uint8_t FT_Current_StopBits = 0;
    std::uint8_t FT_Current_Parity = 0;
    std::uint16_t FT_Current_FlowControl = 0; // 0x0100 = RTS/CTS
    bool FT_RTS_On = false;
    bool FT_DTR_On = false;
    bool FT_Event_On = false;
    bool FT_Error_On = false;
    bool FT_SetupError = false;
    std::uint32_t FT_Modem_Status = 0;
    std::uint32_t FT_Q_Bytes = 0; // bytes waiting in the receive queue
    std::uint32_t FT_TxQ_Bytes = 0;
    std::uint32_t FT_Event_Status = 0;
    std::uint8_t FT_LatencyRd = 0;
    std::vector<FT_Device_Info_Node> FT_DeviceInfoList;
    char Manufacturer[64] = {};
    char ManufacturerID[16] = {};
    char Description[64] = {};
    char SerialNumber[16] = {};
    std::uint32_t LocID = 0;
    sonavix::FT_PROGRAM_DATA EEDataBuffer;
    std::uint8_t UserData[64] = {};
    std::int32_t FT_UA_Size = 0;
    std::uint16_t WordRead = 0;
    std::array<std::uint8_t, buffer_size> FT_In_Buffer{};
    std::array<std::uint8_t, buffer_size> FT_Out_Buffer{};
    std::uint32_t FT_Device_Count = 0;
    char FT_Device_String_Buffer[50] = {};
    QString FT_Device_String;
    std::uint32_t FT_Device_Location = 0;
    FT_Device_Info_Node USB_Device_Info_Node;
    std::uint32_t FT_Event_Handle = 0;
    sonavix::FT_HANDLE FT_HANDLE = 0; // the open device (0 when none)
    std::uint32_t last_ok_HANDLE = 0;
    std::uint8_t FT_XON_Value = 17;
    std::uint8_t FT_XOFF_Value = 19;
    std::uint8_t FT_EVENT_Value = 0;
    std::uint8_t FT_ERROR_Value = 0;
    bool FT_Enable_Error_Report = true;
    std::int32_t FT_TimeOut_Count = 0;
    std::int32_t FT_All_Bytes_Received = 0;
    std::int32_t FT_IO_Status = 0; // status of the last read or write
    std::int32_t ft_err = 0;       // status of the last failed call passed to the report
    QString last_err;              // text of the last report
    bool proapp = false;           // true: every read lets the GUI's pending events run
    // What the layer said beyond the status of the last failed open (e.g. missing permission).
    QString open_detail;

    // --- device list and identification ---
    int GetFTDeviceCount();
    int GetFTDeviceSerialNo(std::uint32_t DeviceIndex);
    int GetFTDeviceDescription(std::uint32_t DeviceIndex);
    int GetFTDeviceLocation(std::uint32_t DeviceIndex);
    int Create_USB_Device_List();
    int Get_USB_Device_List();
    int Get_USB_Device_List_Detail(std::uint32_t Index);
    int USB_FT_GetDeviceInfo();

    // --- open and close ---
    int Open_USB_Device();
    int Open_USB_Device_by_index(std::uint32_t DevIndex);
    int Open_USB_Device_By_Serial_Number(const QString& s);
    int Open_USB_Device_By_Device_Description(const QString& s);
    int Open_USB_Device_By_Device_Location(std::uint32_t Location);
    int Close_USB_Device();

    // --- data ---
    // Reads into FT_In_Buffer from byte 0; returns the number of bytes read (not the status).
    int Read_USB_Device_Buffer(std::uint32_t Read_Count);
    // Writes from FT_Out_Buffer; returns the number of bytes written.
    int Write_USB_Device_Buffer(std::uint32_t Write_Count);
    int Get_USB_Device_QueueStatus();
    int Get_USB_Device_Status();
    int Purge_both();
    int Purge_USB_Device_Out(); // receive buffer
    int Purge_USB_Device_In();  // transmit buffer
    int Set_USB_Device_TimeOuts(std::uint32_t ReadTimeOut, std::uint32_t WriteTimeOut);
    int Set_USB_Parameters(std::uint32_t InSize, std::uint32_t OutSize);
    int Get_USB_Device_LatencyTimer();
    int Set_USB_Device_LatencyTimer(std::uint8_t Latenz);
    int Get_USB_Device_BitMode(std::uint8_t& BitMode);
    int Set_USB_Device_BitMode(std::uint8_t Mask, std::uint8_t Enable);
    int Stop_USB_Device_InTask();
    int Restart_USB_Device_InTask();
    // Reads whatever waits until the receive queue is empty; status of the last queue query.
    int loesche_in();

    // --- line ---
    int Set_USB_Device_BaudRate();
    int Set_USB_Device_BaudRate_Divisor(std::uint16_t Divisor);
    int Set_USB_Device_DataCharacteristics();
    int Set_USB_Device_FlowControl();
    int Set_USB_Device_RTS();
    int Clr_USB_Device_RTS();
    int Set_USB_Device_DTR();
    int Clr_USB_Device_DTR();
    int Get_USB_Device_ModemStatus();
    int Set_USB_Device_Chars();
    int Set_USB_Device_Break_On();
    int Set_USB_Device_Break_Off();
    int Set_USB_Device_Event_Notification(std::uint32_t EventMask);
    int Set_USB_Device_Reset_Pipe_Retry_Count(std::uint32_t RetryCount);
    int SetDeadmanTimeout(std::uint32_t tiout);

    // --- device ---
    int Reset_USB_Device();
    int Reset_USB_Port();
    int Cycle_USB_Port();
    int Get_USB_Driver_Version(std::uint32_t& DrVersion);
    // What an adapter channel is configured with after it was opened.
    struct TOpenSetup {
        std::uint32_t ReadTimeOut, WriteTimeOut, InSize, OutSize;
        std::uint8_t Latency;
    };
    // Configures the channel just opened: driver version, reset, time-outs, transfer sizes,
    // latency, both purges, stopping at the first failing status (returned; 0 when all went
    // through). last_ok_handle gets the handle once the driver version was read.
    int configure_opened(const TOpenSetup& setup, std::uint32_t& DrVersion, std::uint32_t& last_ok_handle);
    int Get_USB_Library_Version(std::uint32_t& LbVersion);
    int reload(std::uint16_t wVID, std::uint16_t wPID);
    int rescan();

    // --- EEPROM ---
    int USB_FT_EE_Read();
    int USB_FT_C_EE_Read();
    int USB_FT_R_EE_Read();
    int USB_FT_EE_Program();
    int USB_FT_WriteEE(std::uint32_t WordAddr, std::uint16_t WordData);
    int USB_FT_ReadEE(std::uint32_t WordAddr);
    int USB_FT_EraseEE();
    int USB_FT_EE_UARead();
    int USB_FT_EE_UAWrite();
    int USB_FT_EE_UASize();

    // --- helpers ---
    sonavix::FT_HANDLE fth() const { return FT_HANDLE; }
    QString GetDeviceString() const;
    // Copies at most 49 characters and a terminating zero.
    void SetDeviceString(const QString& S);
    // "02.12.10" for 0x021210: the first six upper-case hex digits, in pairs joined by points.
    static QString word_to_version(std::uint32_t h);
    void Get_VIDPID(std::uint32_t& ppid, std::uint32_t& pvid);
    // Records PortStatus in ft_err; unless reporting is off, composes ErrStr and the status
    // text, stores it in last_err and returns it.
    QString FT_Error_Report(const QString& ErrStr, int PortStatus);
    // ErrStr followed by the text of status (empty for 0 and unknown statuses).
    static QString status_text(const QString& ErrStr, int status);

private:
    int report(const char* label, sonavix::FT_STATUS st);
    int ee_read_version(std::uint32_t version);
};
