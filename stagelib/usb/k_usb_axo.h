#pragma once
// The stage library's USB adapter layer: one FTDI adapter found by its ID strings in the
// driver's device list (serial number and description joined by ";"), opened and configured.
// It tells a present but unmatched adapter (100) from none at all (200) and judges presence by
// the list's "opened" flag of the chosen device.
#include "instrument/usb/k_usbD2XX.h"

#include <QString>
#include <QStringList>

namespace axo {

class Tusb : public Td2xx {
public:
    static constexpr std::uint32_t placeholder_value = 250;

    explicit Tusb(QObject* owner = nullptr);
    ~Tusb() override;

    // The ID list becomes exactly [idstr, "FTDGBG19"].
    void init(const QString& idstr);
    QStringList idstrings() const { return idarr; }

    // Search, open and configure; returns is_open. Fails with 100 when only other adapters
    // are present and unopened, 200 when none is found.
    virtual bool open();
    // Closes the handle and forgets it; the error field is kept.
    virtual void close();
    // Text of code nr (driver statuses, 100, 200); the layer's reason of a refused open
    // follows on a new line.
    virtual QString errtxt(int nr);

    // Refreshes the device list (at least 10 entries, every counted device); false without
    // devices or when the driver fails.
    bool get_list();
    // Index of the first entry whose "serial;description" contains an ID string; -1 when none.
    int get_devindex();
    // The list cannot be read, or shows the chosen device (or, before one is chosen, an
    // adapter nobody has opened) in a bad state. Adapters opened by other programs are not
    // judged unless they are the chosen one.
    bool test_for_error();
    // The chosen device is listed as opened by us.
    bool get_isopen();
    // Rescans after a bad device state (with a message unless quiet); the result of get_list.
    bool reload_drv(bool show_it);
    // The chosen device's serial number contains one of the ID strings (case-insensitive).
    bool check_id();
    // Serial number, CR, description; "no adapter info found" when both are empty.
    QString usb_info_string() const;
    QString usb_info_fenster(const QString& title);

    // A list entry in a bad state: of unknown type, or listed as opened without our handle.
    static bool bad_entry(const FT_Device_Info_Node& n);
    // The entry prepared for places of the list the driver does not fill.
    static FT_Device_Info_Node placeholder();
    // Decision of test_for_error over a fetched list; chosen -1 when no device is chosen.
    static bool list_in_bad_state(const std::vector<FT_Device_Info_Node>& list, std::uint32_t count, int chosen);

    int err() const { return ferr; }
    bool is_open() const { return fis_open; }
    bool quiet() const { return f_quiet; }
    void set_quiet(bool q) { f_quiet = q; }

    std::uint32_t DeviceIndex = 255; // 255 = none
    std::uint32_t location = 0;
    QString serialNo;
    QString description;
    std::uint32_t DrVersion = 0;
    std::uint32_t lbversion = 0;
    std::uint32_t my_last_ok_HANDLE = 0;
    std::uint16_t ReadTimeOut = 400;
    std::uint16_t WriteTimeOut = 400;
    std::uint32_t InSize = 2048;
    std::uint32_t OutSize = 2048;
    std::uint8_t Latency = 2;

protected:
    int ferr = 0;
    bool fis_open = false;

private:
    // Finds an adapter nobody has opened: its serial and description become ours.
    bool picker();
    bool matches(const QString& text) const;
    int chosen_index() const;

    QStringList idarr;
    bool f_quiet = true;
};

} // namespace axo
