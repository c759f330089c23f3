#pragma once
// The shaping options of framora-cli build (--crop, --resize, ..., --caption-position): each
// fills its part of an Edits value; Edits' own check runs once all are read.
#include "production/Edits.h"

#include <QString>
#include <QStringList>

namespace framora::cli {

// When in[i] is a shaping option: reads it (and its value, advancing i), sets err when the value
// is no value of it, and returns true. False for any other argument.
bool parseEditOption(const QStringList& in, int& i, Edits& edits, QString& err);

} // namespace framora::cli
