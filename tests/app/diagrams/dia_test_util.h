#pragma once
// Shared parts of the diagram frame tests: one QApplication, a locale switch, files.
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <functional>

extern int set_diatitles_calls;
// The parameter block of the exports: empty writes none; else it writes into the file and
// returns whether it succeeded.
extern std::function<bool(const QString&)> fake_save_params;

// Sets the default locale for the lifetime of a scope.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& l) : old_(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old_); }

private:
    QLocale old_;
};

QByteArray read_bytes(const QString& file);
bool write_bytes(const QString& file, const QByteArray& bytes);
// Files of a folder (names only), sorted.
QStringList folder_files(const QString& folder);
