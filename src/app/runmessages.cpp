/*
 * Turns the engine's failures and reports into the sentences the window shows. WordsFor picks a
 * phrase for the kind of failure, WindowReason adds the system's words where that phrase allows
 * them, and the check, convert and undo messages set the result in a full sentence. ConvertMessage
 * and UndoMessage return an empty string when there is nothing to tell, and otherwise judge from
 * the record counts in the report how to end. No state is kept between calls.
 */
#include "app/runmessages.h"

#include <string_view>

namespace brennick {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "1 record", "3 records".
QString Records(std::int64_t count) {
    // Only exactly 1 takes the singular, so 0 would read "0 records"; the callers here pass counts
    // above zero.
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
}

// The window's words for a kind, and whether the system's words follow them
// in brackets.
struct Words {
    // Points at a string literal, so a Words can be copied and returned freely and nobody has to
    // free the text.
    const char* text;
    bool withSystem;
};

// No default: the compiler names any kind that has no words here.
Words WordsFor(FailureKind kind) {
    // Each phrase ends up after a colon and before a full stop or a bracket, so it starts in lower
    // case and carries no punctuation at its end. "It" stands for the model file named earlier in
    // the sentence.
    switch (kind) {
        case FailureKind::None:
            return {"it did not do what was asked", false};
        case FailureKind::Missing:
            return {"there is no such file", false};
        case FailureKind::NotPermitted:
            return {"you may not read it", false};
        case FailureKind::Folder:
            return {"it is a folder", false};
        case FailureKind::NotAFile:
            return {"it is not a regular file", false};
        case FailureKind::ReadOnly:
            return {"it is read-only", false};
        case FailureKind::InUseByAnotherProgram:
            return {"it is in use by another program", false};
        case FailureKind::AnotherRun:
            return {"another Convert or undo of it is running", false};
        case FailureKind::TooLarge:
            return {"it is too large", false};
        case FailureKind::ChangedSinceRead:
            return {"it changed since it was read", false};
        case FailureKind::ChangedByAnotherProgram:
            return {"another program changed it while Brennick worked on it", false};
        case FailureKind::MovedOrDeleted:
            return {"it was moved or deleted meanwhile", false};
        case FailureKind::ChangedSinceConverted:
            return {"it changed since it was converted", false};
        case FailureKind::NothingToUndo:
            return {"there is nothing to undo", false};
        case FailureKind::AlreadyUndone:
            return {"it already holds its bytes from before the Convert", false};
        case FailureKind::JournalNotServing:
            return {"the journal named does not serve it", false};
        case FailureKind::JournalsDisagree:
            return {"more than one journal could serve it, and they do not agree", false};
        case FailureKind::JournalUnwritable:
            return {"its journal cannot be written", true};
        case FailureKind::JournalUnreadable:
            return {"its journal cannot be read", true};
        case FailureKind::JournalDamaged:
            return {"its journal is damaged", false};
        case FailureKind::RefusedBeforeWriting:
            return {"it could not be made ready for writing", true};
        case FailureKind::Stopped:
            return {"it was stopped", false};
        case FailureKind::ReadError:
            return {"it could not be read", true};
        case FailureKind::WriteError:
            return {"it could not be written", true};
    }
    // An enum variable can hold a number that no case names; without this return, control would
    // run off the end of the function, which is undefined behaviour.
    return {"it did not do what was asked", false};  // a value outside the enum
}

}  // namespace

// The phrases are plain ASCII, so reading them as Latin-1 is exact; the system's text may hold
// other letters and goes through Utf8.
QString WindowReason(const Failure& failure) {
    const Words words = WordsFor(failure.kind);
    QString reason = QString::fromLatin1(words.text);
    // Both conditions are needed: an empty system text would otherwise leave a bare "()" behind
    // the phrase.
    if (words.withSystem && !failure.system.empty())
        reason += QStringLiteral(" (") + Utf8(failure.system) + QStringLiteral(")");
    return reason;
}

// Name and reason go into one arg call, which fills both places in a single pass. With two chained
// calls, a file name containing "%2" would itself be filled in.
QString CheckMessage(const QString& name, const Failure& failure) {
    return QStringLiteral("Brennick could not check %1: %2.").arg(name, WindowReason(failure));
}

// The order of the tests decides what is told: a failure comes before leftover references, and
// those before a change by another program. That last case returns its own text, since the
// conversion itself succeeded; only the first two go on to the "could not convert" sentence.
QString ConvertMessage(const QString& name, const ConvertReport& report) {
    QString reason;
    if (report.failure)
        reason = WindowReason(report.failure);
    else if (TotalOf(report.after) > 0)
        reason = QStringLiteral("some references are left after converting");
    else if (report.changedWhileConverted)
        return QStringLiteral(
                   "Brennick converted %1, but another program changed it outside its records "
                   "while it was converted. Those changes stay, and File \u203a Undo Convert "
                   "still gives back the records.")
            .arg(name);
    else
        return {};
    QString message = QStringLiteral("Brennick could not convert %1: %2. ").arg(name, reason);
    // Records overwritten in this run come first. With overwritten at 3 the text says "It
    // overwrote 3 records before it stopped"; at 0, work done on an earlier, interrupted Convert
    // is looked at next.
    if (report.overwritten > 0) {
        message += QStringLiteral(
                       "It overwrote %1 before it stopped; Convert again to finish, or "
                       "File \u203a Undo Convert to go back.")
                       .arg(Records(report.overwritten));
    } else if (report.finishedInterrupted && report.finished > 0) {
        // Saying "Nothing was changed" would be untrue here, because finished is above zero even
        // though overwritten is not.
        message += QStringLiteral(
            "The Convert that was interrupted may be left part done; Convert again to finish it, "
            "or File \u203a Undo Convert to go back.");
    } else {
        message += QStringLiteral("Nothing was changed.");
    }
    return message;
}

// Success needs both the Restored result and no failure; a Restored result that carries a failure
// is reported as an undo that stopped.
QString UndoMessage(const QString& name, const UndoReport& report) {
    if (report.result == UndoResult::Restored && !report.failure) {
        // The warning only chooses between silence and a fixed sentence; its own text is not
        // shown.
        if (report.warning.empty()) return {};
        return QStringLiteral(
                   "Brennick undid the Convert of %1, but the file had been changed outside its "
                   "records since it was converted. Those changes stay.")
            .arg(name);
    }
    const QString reason = WindowReason(report.failure);
    QString message =
        QStringLiteral("Brennick could not undo the Convert of %1: %2. ").arg(name, reason);
    // The arg call binds to the new literal alone, before the append, so a percent sign in the
    // name already in message is left as it is.
    if (report.restored > 0) {
        message += QStringLiteral(
                       "It gave %1 back their bytes before it stopped; File \u203a Undo "
                       "Convert again finishes it.")
                       .arg(Records(report.restored));
    } else {
        message += QStringLiteral("Nothing was changed.");
    }
    return message;
}

QString JournalNoticeText(const QString& name, const JournalNotice& notice) {
    // Damage is tested first because the other text promises that Convert and Undo Convert will
    // work, which does not hold for a damaged journal.
    if (notice.damaged) {
        return QStringLiteral(
                   "The journal of %1 (journal %2) is damaged: something else has changed it. "
                   "Brennick will neither convert %1 nor undo its Convert while that journal is "
                   "there.")
            .arg(name, QString::fromStdString(notice.journal));
    }
    return QStringLiteral(
               "%1 is partly converted: a Convert or an undo of it was cut short. Convert "
               "finishes the Convert; File \u203a Undo Convert gives back the model from "
               "before.")
        .arg(name);
}

}  // namespace brennick
