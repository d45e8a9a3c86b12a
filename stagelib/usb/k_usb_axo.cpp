/*
 * Finds, opens and checks the library's USB adapter through the D2XX driver. init sets the wanted
 * IDs, get_list refreshes the device list, get_devindex picks the first entry that matches an ID,
 * and open opens and configures it. get_list rewrites FT_DeviceInfoList and FT_Device_Count, and
 * the checks test_for_error and get_isopen call it too, so an entry or index held across them can
 * be out of date.
 */
#include "stagelib/usb/k_usb_axo.h"

#include "foundation/ui/bk_omess.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace axo {

namespace {

QString latin1(const char* s, std::size_t cap)
{
    // A text that fills its whole field has no closing zero, so the length is limited to cap.
    return QString::fromLatin1(s, static_cast<int>(strnlen(s, cap)));
}

const QString second_id = QStringLiteral("FTDGBG19");

} // namespace

FT_Device_Info_Node Tusb::placeholder()
{
    FT_Device_Info_Node n;
    n.Flags = placeholder_value;
    n.DeviceType = placeholder_value;
    n.ID = placeholder_value;
    n.LocID = placeholder_value;
    n.DeviceHandle = placeholder_value;
    return n;
}

Tusb::Tusb(QObject* owner) : Td2xx(owner)
{
    FT_Enable_Error_Report = false;
}

Tusb::~Tusb() = default;

// Replaces the whole list, so an earlier idstr no longer matches; second_id is accepted beside the
// new one.
void Tusb::init(const QString& idstr) { idarr = QStringList{idstr, second_id}; }

bool Tusb::matches(const QString& text) const
{
    const QString up = text.toUpper();
    for (const QString& id : idarr)
        if (!id.isEmpty() && up.contains(id.toUpper())) // an empty ID would match every device
            return true;
    return false;
}

bool Tusb::get_list()
{
    if (GetFTDeviceCount() != 0 || FT_Device_Count == 0)
        return false;
    // With 2 devices the list gets 10 entries, with 12 it gets 12. The devices are counted again
    // below, as the number can change in between.
    FT_DeviceInfoList.assign(std::max<std::size_t>(10, FT_Device_Count), placeholder());
    if (GetFTDeviceCount() != 0 || FT_Device_Count == 0)
        return false;
    if (FT_DeviceInfoList.size() < FT_Device_Count)
        FT_DeviceInfoList.resize(FT_Device_Count, placeholder());
    if (Create_USB_Device_List() != 0)
        return false;
    std::uint32_t n = 0;
    auto fetch = [&] {
        return sonavix::FT_GetDeviceInfoList(FT_DeviceInfoList.data(), std::uint32_t(FT_DeviceInfoList.size()), &n);
    };
    sonavix::FT_STATUS st = fetch();
    if (st == sonavix::FT_OK && n > FT_DeviceInfoList.size()) {
        // More devices than counted a moment ago: fetch them all.
        FT_DeviceInfoList.resize(n, placeholder());
        st = fetch();
    }
    ft_err = int(st);
    if (st != sonavix::FT_OK)
        return false;
    // Another device may appear during the second fetch and make n larger than the list; the count
    // is cut to the entries held.
    FT_Device_Count = std::min<std::uint32_t>(n, std::uint32_t(FT_DeviceInfoList.size()));
    return true;
}

int Tusb::get_devindex()
{
    const std::uint32_t count = std::min<std::uint32_t>(FT_Device_Count, std::uint32_t(FT_DeviceInfoList.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
        const FT_Device_Info_Node& n = FT_DeviceInfoList[i];
        const QString serial = latin1(n.SerialNumber, sizeof n.SerialNumber).left(16);
        const QString desc = latin1(n.Description, sizeof n.Description).left(64);
        // Without the separator an ID could match across the end of the serial number and the
        // start of the description.
        if (!matches(serial + u';' + desc))
            continue;
        // Only a match changes DeviceIndex and the adapter data; without one they keep their
        // earlier values.
        DeviceIndex = i;
        serialNo = serial;
        description = desc;
        // For an opened device location is not touched, so during open() it stays at 0.
        if (n.Flags != sonavix::FT_FLAGS_OPENED)
            location = n.LocID;
        return int(i);
    }
    return -1;
}

bool Tusb::picker()
{
    if (!get_list())
        return false;
    // Takes the first device that is not opened, whatever its ID. open() calls this after its
    // search has failed, to choose the error code and fill in the adapter data.
    for (std::uint32_t i = 0; i < FT_Device_Count && i < FT_DeviceInfoList.size(); ++i) {
        const FT_Device_Info_Node& n = FT_DeviceInfoList[i];
        if (n.Flags == sonavix::FT_FLAGS_OPENED)
            continue;
        serialNo = latin1(n.SerialNumber, sizeof n.SerialNumber);
        description = latin1(n.Description, sizeof n.Description);
        return true;
    }
    return false;
}

bool Tusb::bad_entry(const FT_Device_Info_Node& n)
{
    return n.DeviceType == sonavix::FT_DEVICE_UNKNOWN ||
           (n.Flags == sonavix::FT_FLAGS_OPENED && n.DeviceHandle == 0);
}

bool Tusb::list_in_bad_state(const std::vector<FT_Device_Info_Node>& list, std::uint32_t count, int chosen)
{
    count = std::min<std::uint32_t>(count, std::uint32_t(list.size()));
    // With a device chosen only its own entry counts, and an index beyond the list is bad in
    // itself: index 2 with 2 devices gives true.
    if (chosen >= 0)
        return std::uint32_t(chosen) >= count || bad_entry(list[std::size_t(chosen)]);
    for (std::uint32_t i = 0; i < count; ++i) {
        const FT_Device_Info_Node& n = list[i];
        // Another program's adapter: listed as opened, with no handle of ours. Not our concern.
        if (n.Flags == sonavix::FT_FLAGS_OPENED && n.DeviceHandle == 0)
            continue;
        // Only the unknown device type can still apply here, as opened entries without a handle
        // were skipped above.
        if (bad_entry(n))
            return true;
    }
    return false;
}

// 255 in DeviceIndex means that no device is chosen.
int Tusb::chosen_index() const { return (fis_open && DeviceIndex != 255) ? int(DeviceIndex) : -1; }

bool Tusb::test_for_error()
{
    // get_list also fails when no device is connected, so an empty list counts as an error.
    if (!get_list())
        return true;
    return list_in_bad_state(FT_DeviceInfoList, FT_Device_Count, chosen_index());
}

bool Tusb::get_isopen()
{
    if (DeviceIndex == 255)
        return false;
    if (test_for_error())
        return false;
    // test_for_error has just fetched a new list, so the index is checked against it before the
    // entry is read.
    if (FT_Device_Count == 0 || DeviceIndex >= FT_Device_Count || DeviceIndex >= FT_DeviceInfoList.size())
        return false;
    return FT_DeviceInfoList[DeviceIndex].Flags == sonavix::FT_FLAGS_OPENED;
}

bool Tusb::reload_drv(bool show_it)
{
    omessage_tool box;
    if (show_it) {
        box.show(QStringLiteral("Warning"), QStringLiteral("no correct USB connection!!!\rrescan for USB devices, moment please"));
        // Lets the box appear before the driver calls below hold up the event loop.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    ferr = reload(0x0403, 0x6001);
    // This replaces the result of reload; the return value depends on the fresh list alone.
    ferr = rescan();
    box.close();
    return get_list();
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
    // Nothing is chosen while searching: adapters of other programs are not judged.
    fis_open = false;
    get_list();

    int index = get_devindex();
    // The driver is reloaded only when no ID matched and the list is missing or bad. If the list
    // is in order and merely lacks the adapter, the search ends below.
    if (index == -1 && test_for_error()) {
        reload_drv(!f_quiet);
        ferr = 0;
        index = get_devindex();
    }
    if (index == -1) {
        // 100 means that an unopened adapter is there, with its data now in serialNo and
        // description; 200 means that none was found.
        ferr = picker() ? 100 : 200;
        fis_open = false;
        return false;
    }
    // Releases a device held from an earlier open before the new one is opened.
    close();
    ft_err = 0;
    ferr = Open_USB_Device_by_index(std::uint32_t(index));
    // After a failed open, 255 keeps get_isopen and chosen_index from using this index.
    DeviceIndex = ferr == 0 ? std::uint32_t(index) : 255;
    if (ferr == 0)
        ferr = configure_opened({ReadTimeOut, WriteTimeOut, InSize, OutSize, Latency}, DrVersion, my_last_ok_HANDLE);
    fis_open = ferr == 0;
    // Fetched again because the flags and handle of the entry changed with the opening; the result
    // of open() does not depend on it.
    get_list();
    return fis_open;
}

void Tusb::close()
{
    Close_USB_Device();
    last_ok_HANDLE = 0;
    // DeviceIndex keeps its value, but with fis_open false chosen_index gives -1.
    fis_open = false;
}

QString Tusb::errtxt(int nr)
{
    QString t = status_text(QString(), nr);
    // open_detail belongs to the last error, so it is added only when nr is that error.
    if (nr != 0 && nr == ferr && !open_detail.isEmpty())
        t += "\r" + open_detail;
    return t;
}

// Looks at the serial number alone, so an adapter found only by its description gives false.
bool Tusb::check_id() { return matches(serialNo); }

QString Tusb::usb_info_string() const
{
    if (serialNo.isEmpty() && description.isEmpty())
        return QStringLiteral("no adapter info found");
    return serialNo + u'\r' + description;
}

QString Tusb::usb_info_fenster(const QString& title)
{
    return "USB - " + title + " - Infos" + "\r\r" + "Driver info" + "\r" + "dll Version:" + "\t" +
           word_to_version(lbversion) + "\r" + "Driver Version:" + "\t" + word_to_version(DrVersion) + "\r\r" +
           "Adapter info" + "\r" + "Serial Number: " + "\t" + serialNo + "\r" + "Description:   " + "\t" + description;
}

} // namespace axo
