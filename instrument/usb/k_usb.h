#pragma once
// Tusb: one FTDI adapter channel of the system. It finds the device whose serial number or
// description contains one of its ID strings, opens it, configures time-outs, transfer sizes and
// latency, and answers whether it is still present. The ORVI unit's two channels and the
// stage's serial link are Tusb objects or derive from it.
#include "instrument/usb/k_usbD2XX.h"

#include <QString>
#include <QStringList>

// Every channel also accepts a device whose text contains this ID (the built-in adapter).
inline const QString builtin_adapter_id = QStringLiteral("FTDGBG19");

// Error codes of the layer besides the driver's statuses 1..17.
constexpr int usb_err_wrong_adapter = 100;
constexpr int usb_err_no_adapter = 200;

class Tusb : public Td2xx {
public:
    explicit Tusb(QObject* owner = nullptr);
    ~Tusb() override;

    // The ID list becomes exactly [idstr, builtin_adapter_id].
    void init(const QString& idstr);
    void add_idstring(const QString& idstr);
    QStringList idstrings() const { return idarr; }

    // Search, open and configure; returns is_open.
    virtual bool open();
    // Closes the handle and forgets it; the error field is kept.
    virtual void close();
    // The text of code nr as FT_Error_Report composes it with an empty label (reporting on for
    // this one call); for the code of the last failed open, what the layer added (a missing
    // permission, a channel in use elsewhere) follows on a new line.
    virtual QString errtxt(int nr);

    // When open: err := device reset status, then port reset status.
    void reset();
    // The chosen device's serial number contains one of the ID strings (case-insensitive).
    bool check_id();
    // serial + " : " + description; "no adapter info found" when both are empty.
    QString usb_info_string() const;
    // Whether the chosen device is still present.
    bool get_isopen();
    // The information text (driver and adapter); nothing shows it.
    QString usb_info_fenster(const QString& title);
    // Index of the first device whose text contains an ID string; -1 when none.
    int get_devindex();
    // The device list shows a device in a bad state.
    bool test_for_error();
    // Number of FTDI devices present (a fresh count).
    int get_devices();
    // serial + " | " + description of device nr; empty when nr is not below the device count.
    QString get_devicestring(int nr);

    int err() const { return ferr; }
    bool is_open() const { return fis_open; }
    bool quiet() const { return f_quiet; }
    void set_quiet(bool q) { f_quiet = q; }
    bool show_details() const { return f_showdetails; }
    void set_show_details(bool s) { f_showdetails = s; }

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
    QString allserials; // one line per device of the last search

protected:
    int ferr = 0;
    bool fis_open = false;

private:
    // Rescan after a bad device state; true when no device is present or device 0 answers.
    bool reload_drv(bool show_it);
    bool matches(const QString& text) const;

    QStringList idarr;
    bool f_quiet = true;
    bool f_showdetails = false;
};
