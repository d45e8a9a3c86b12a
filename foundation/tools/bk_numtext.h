#pragma once
// Number texts in the user's locale (the default QLocale): the locale's decimal separator,
// never a group separator. Readers of stored numbers accept "," and "." alike.
#include <QString>

#include <stdexcept>

// Raised when a text that should hold a number does not.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// General format with 15 significant digits, locale decimal separator, no grouping.
QString float_to_str(double value);

// Converts with the locale's settings only (surrounding blanks allowed); ok false on failure.
double locale_str_to_float(const QString& text, bool* ok);

// Every "," and "." becomes the locale's decimal separator, then locale conversion.
double any_sep_str_to_float(const QString& text, bool* ok);

// The locale's decimal separator.
QChar locale_decimal_point();
