#pragma once
// What the value controls share: the persistence switches and access to the settings ini.
#include <QObject>
#include <QString>

class TBmeminifile;

namespace k_valuewins {
Q_NAMESPACE
// an: takes part in reading or writing the settings; aus: skipped.
enum class m_anaus { an, aus };
Q_ENUM_NS(m_anaus)
} // namespace k_valuewins

using m_anaus = k_valuewins::m_anaus;

// The persistence switches of a stored control, published as reg_read and reg_write.
#define SONAVIX_REG_SWITCHES                                                                  \
    Q_PROPERTY(k_valuewins::m_anaus reg_read MEMBER freg_read)                                \
    Q_PROPERTY(k_valuewins::m_anaus reg_write MEMBER freg_write)                              \
public:                                                                                       \
    m_anaus freg_read = m_anaus::an;                                                          \
    m_anaus freg_write = m_anaus::an;                                                         \
                                                                                              \
private:

// The settings ini for one regwrite: the one the form base opened, or opened here and
// written back and closed when the session ends.
class reg_session {
public:
    reg_session();
    ~reg_session();
    reg_session(const reg_session&) = delete;
    reg_session& operator=(const reg_session&) = delete;
    TBmeminifile& ini();

private:
    bool opened_here_ = false;
};

// A number as the value fields show it, with the locale's decimal separator: decimals >= 0
// fixed-point with that many decimals (15 significant digits), decimals < 0 exponent
// notation with 1 - decimals significant digits and at least two exponent digits.
QString value_text(double value, int decimals);

// Rounds to the value grid (value_resolution), in double precision.
double snap_to_grid(double x);
