#pragma once
// The simulation raw files the program replays when no unit answers, written from the virtual
// unit's signal model: each row is rendered, quantised to the unit's 14 bits and thinned as the
// driver would, then stored by the ring buffer's raw-file writer.
#include <QString>
#include <QStringList>

namespace simfiles {

// File names, as the program expects them in its data folder.
QStringList names();
// Writes the file of that name into folder; false (with *why) when it is unknown or not written.
bool write(const QString& folder, const QString& name, QString* why);

} // namespace simfiles
