#include "instrument/usb/k_usb.h"

#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"

#include <QCoreApplication>

#include <cstring>

namespace {

QString latin1(const char* s, std::size_t cap)
{
    return QString::fromLatin1(s, static_cast<int>(strnlen(s, cap)));
}

} // namespace

Tusb::Tusb(QObject* owner) : Td2xx(owner)
{
    // A failing call records its status without composing text.
    FT_Enable_Error_Report = false;
}

Tusb::~Tusb() = default;

void Tusb::init(const QString& idstr) { idarr = QStringList{idstr, builtin_adapter_id}; }

void Tusb::add_idstring(const QString& idstr) { idarr.append(idstr); }

bool Tusb::matches(const QString& text) const
{
    const QString up = text.toUpper();
    for (const QString& id : idarr) {
        // An empty ID names no device (it would be contained in every text).
        if (!id.isEmpty() && up.contains(id.toUpper()))
            return true;
    }
    return false;
}

int Tusb::get_devindex()
{
    allserials.clear();
    if (GetFTDeviceCount() != 0)
        FT_Device_Count = 0;
    if (FT_Device_Count == 0) {
        allserials = QStringLiteral("no FTDI devices found");
        return -1;
    }
    Create_USB_Device_List();
    const std::uint32_t count = FT_Device_Count;
    int result = -1;
    QString detail;
    for (std::uint32_t i = 0; i < count; ++i) {
        const bool det_ok = Get_USB_Device_List_Detail(i) == 0;
        bool list_ok = false;
        if (det_ok)
            list_ok = Get_USB_Device_List() == 0;
        const auto& n = USB_Device_Info_Node;
        const QString serial = latin1(n.SerialNumber, sizeof n.SerialNumber);
        const QString desc = latin1(n.Description, sizeof n.Description);
        allserials += serial.left(16) + " : " + desc.left(64) + "\r";
        detail += serial + " " + desc + " " + "flag =" + QString::number(n.Flags) + " LOCID=" + QString::number(n.LocID) +
                  "\r";
        const QString text = (det_ok && list_ok) ? serial + " : " + desc : QString();
        if (!text.isEmpty() && matches(text)) {
            result = static_cast<int>(i);
            DeviceIndex = i;
            serialNo = serial;
            description = desc;
            if (n.Flags != sonavix::FT_FLAGS_OPENED)
                location = n.LocID;
            break;
        }
    }
    detail += "\r\rresult=" + QString::number(result) + " " + serialNo + " " + description + " LOCID=" +
              QString::number(location);
    if (f_showdetails)
        sonavix::ui().message(QString(), "siehe show details in k_usb\r" + detail, sonavix::MsgKind::Information);
    return result;
}

bool Tusb::test_for_error()
{
    if (GetFTDeviceCount() != 0 || FT_Device_Count == 0)
        return false;
    const std::uint32_t count = FT_Device_Count;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Get_USB_Device_List_Detail(i) != 0)
            return true;
        const auto& n = USB_Device_Info_Node;
        if (n.DeviceType == sonavix::FT_DEVICE_UNKNOWN)
            return true;
        if (n.Flags == sonavix::FT_FLAGS_OPENED && n.DeviceHandle == 0)
            return true;
    }
    return false;
}

bool Tusb::reload_drv(bool show_it)
{
    omessage_tool box;
    if (show_it) {
        box.show("Warning", "no correct USB connection!!!\rrescan for USB devices, moment please");
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    ferr = reload(0x0403, 0x6001);
    ferr = rescan();
    bool ok = true;
    if (GetFTDeviceCount() == 0 && FT_Device_Count > 0)
        ok = Get_USB_Device_List_Detail(0) == 0;
    box.close();
    return ok;
}

bool Tusb::open()
{
    location = 0;
    serialNo.clear();
    description.clear();
    DrVersion = 0;
    lbversion = 0;
    ferr = 0;
    open_detail.clear();

    int index = get_devindex();
    if (index == -1 && test_for_error()) {
        reload_drv(!f_quiet);
        ferr = 0;
        index = get_devindex();
    }
    if (index >= 0) {
        close();
        ft_err = 0;
        ferr = Open_USB_Device_by_index(static_cast<std::uint32_t>(index));
        DeviceIndex = ferr == 0 ? static_cast<std::uint32_t>(index) : 255;
        if (ferr == 0)
            ferr = configure_opened({ReadTimeOut, WriteTimeOut, InSize, OutSize, Latency}, DrVersion, my_last_ok_HANDLE);
    }
    if (ferr == 0 && serialNo.isEmpty()) {
        // A device matched by its description alone has no serial number to check later:
        // release it before saying that no adapter was found.
        if (index >= 0) {
            close();
            DeviceIndex = 255;
        }
        ferr = usb_err_no_adapter;
    }
    fis_open = ferr == 0;
    return fis_open;
}

void Tusb::close()
{
    Close_USB_Device();
    last_ok_HANDLE = 0;
    fis_open = false;
}

void Tusb::reset()
{
    if (!fis_open)
        return;
    ferr = Reset_USB_Device();
    ferr = Reset_USB_Port();
}

QString Tusb::errtxt(int nr)
{
    QString t = status_text(QString(), nr);
    if (nr != 0 && nr == ferr && !open_detail.isEmpty())
        t += "\r" + open_detail;
    return t;
}

bool Tusb::check_id() { return matches(serialNo); }

QString Tusb::usb_info_string() const
{
    if (serialNo.isEmpty() && description.isEmpty())
        return QStringLiteral("no adapter info found");
    return serialNo + " : " + description;
}

bool Tusb::get_isopen()
{
    if (DeviceIndex == 255)
        return false;
    if (test_for_error())
        return false;
    if (GetFTDeviceCount() != 0 || FT_Device_Count == 0)
        return false;
    USB_Device_Info_Node = FT_Device_Info_Node{};
    auto& n = USB_Device_Info_Node;
    n.Flags = 255;
    const bool ok = sonavix::FT_GetDeviceInfoDetail(DeviceIndex, &n.Flags, &n.DeviceType, &n.ID, &n.LocID, n.SerialNumber,
                                                    n.Description, &n.DeviceHandle) == sonavix::FT_OK;
    return ok && matches(latin1(n.SerialNumber, sizeof n.SerialNumber));
}

QString Tusb::usb_info_fenster(const QString& title)
{
    return "USB - " + title + " - Infos" + "\r\r" + "Driver info" + "\r" + "dll Version:" + "\t" +
           word_to_version(lbversion) + "\r" + "Driver Version:" + "\t" + word_to_version(DrVersion) + "\r\r" +
           "Adapter info" + "\r" + "Serial Number: " + "\t" + serialNo + "\r" + "Description:   " + "\t" + description;
}

int Tusb::get_devices()
{
    if (GetFTDeviceCount() != 0)
        return 0;
    return static_cast<int>(FT_Device_Count);
}

QString Tusb::get_devicestring(int nr)
{
    if (nr < 0 || get_devices() <= nr)
        return {};
    if (Get_USB_Device_List_Detail(static_cast<std::uint32_t>(nr)) != 0)
        return {};
    const auto& n = USB_Device_Info_Node;
    return latin1(n.SerialNumber, sizeof n.SerialNumber) + " | " + latin1(n.Description, sizeof n.Description);
}
