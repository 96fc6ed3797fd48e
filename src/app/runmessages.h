// What the window says when a Convert or an undo did not do what was asked,
// and when a model's last Convert or undo was interrupted.
//
// The reasons are the engine's kinds of failure (model/failure.h), the same
// that brennick-cli prints as text, put in the window's words: ReadOnly is
// "it is read-only". Each kind has its words in runmessages.cpp, and the
// system's words follow where they tell more ("it could not be read
// (Input/output error)").
#pragma once

#include <QString>
#include "model/convert.h"
#include "model/failure.h"
#include "model/undo.h"

namespace brennick {

// The engine's failure in the window's words: "it is read-only", "it is in
// use by another program", "it could not be read (Input/output error)".
QString WindowReason(const Failure& failure);

// What the window says after a Check of the model named name that could not
// read it: "Brennick could not check gone.mdl: there is no such file."
QString CheckMessage(const QString& name, const Failure& failure);

// What the window says after Convert of the model named name, or empty when
// Convert did what was asked: "Brennick could not convert practice.mdl: it
// is read-only. Nothing was changed." When some records were written before
// it stopped, the last sentence says how far it got and how to go on.
QString ConvertMessage(const QString& name, const ConvertReport& report);

// The same after an undo: "Brennick could not undo the Convert of
// practice.mdl: it changed since it was converted. Nothing was changed."
QString UndoMessage(const QString& name, const UndoReport& report);

// What the window says when a model is chosen that is partly converted (a
// Convert or undo was cut short), and what each command does with it; or
// whose journal is damaged.
QString JournalNoticeText(const QString& name, const JournalNotice& notice);

}  // namespace brennick
