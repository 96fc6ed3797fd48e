#include "app/runmessages.h"

#include <string_view>
#include <system_error>
#include <vector>

#include "files/runlock.h"

#ifdef _WIN32
#include "base/win32.h"
#else
#include <cerrno>
#endif

namespace brennick {

namespace {

// One reason the engine gives, and the window's words for it.
struct Reason {
    enum class Match {
        Whole,     // the engine's text is exactly this
        Start,     // the engine's text starts with this; the rest follows in brackets
        Contains,  // the engine's text holds this anywhere
    };
    Match match;
    std::string text;
    const char* words;
};

// The system's words for an error code, as the engine writes them into its texts.
std::string SystemWords(int code) {
#ifdef _WIN32
    return std::system_category().message(code);
#else
    return std::generic_category().message(code);
#endif
}

// The table, checked from the top; the first row that fits gives the words.
const std::vector<Reason>& Reasons() {
    static const std::vector<Reason> reasons = [] {
        using M = Reason::Match;
        const std::string openForWriting = "cannot open for writing: ";
        std::vector<Reason> table = {
            // The lock that keeps two runs off one model, and on Windows a
            // model another program holds open for writing.
            {M::Whole, files::kAnotherRun, "another Convert or undo of it is running"},
            {M::Whole, files::kInUseByAnotherProgram, "it is in use by another program"},
        };
        const auto refusal = [&](int code, const char* words) {
            table.push_back({M::Whole, openForWriting + SystemWords(code), words});
        };
        // A model that cannot be opened at all: gone, never there, not a file.
        const std::string open = "cannot open: ";
        const auto unopened = [&](int code, const char* words) {
            table.push_back({M::Whole, open + SystemWords(code), words});
        };
#ifdef _WIN32
        refusal(ERROR_ACCESS_DENIED, "it is read-only");
        refusal(ERROR_WRITE_PROTECT, "it is read-only");
        refusal(ERROR_SHARING_VIOLATION, "it is in use by another program");
        refusal(ERROR_LOCK_VIOLATION, "it is in use by another program");
        unopened(ERROR_FILE_NOT_FOUND, "there is no such file");
        unopened(ERROR_PATH_NOT_FOUND, "there is no such file");
        unopened(ERROR_ACCESS_DENIED, "you may not read it");
        unopened(ERROR_SHARING_VIOLATION, "it is in use by another program");
#else
        refusal(EACCES, "it is read-only");
        refusal(EPERM, "it is read-only");
        refusal(EROFS, "it is read-only");
        refusal(ETXTBSY, "it is in use by another program");
        unopened(ENOENT, "there is no such file");
        unopened(ENOTDIR, "there is no such file");
        unopened(EACCES, "you may not read it");
#endif
        table.push_back({M::Whole, open + "is a folder", "it is a folder"});
        table.push_back({M::Whole, open + "not a regular file", "it is not a regular file"});
        const std::vector<Reason> rest = {
            {M::Whole, "cannot convert: the file changed while it was converted",
             "it changed since it was read"},
            {M::Whole, kChangedSinceConverted, "it changed since it was converted"},
            {M::Whole, kNothingToUndo, "there is nothing to undo"},
            {M::Contains, " already holds its bytes from before Convert",
             "it already holds its bytes from before the Convert"},
            {M::Whole, "cannot convert: the file is too large", "it is too large"},
            {M::Start, "cannot write the journal", "its journal cannot be written"},
            {M::Start, "cannot read the journal", "its journal cannot be read"},
            {M::Start, "cannot mark complete the journal", "its journal cannot be written"},
            {M::Start, "cannot remove the journal", "its journal cannot be removed"},
            {M::Start, "cannot finish the convert that was interrupted",
             "the Convert that was interrupted cannot be finished"},
            {M::Start, "the file was moved or deleted", "it was moved or deleted meanwhile"},
            {M::Start, openForWriting, "it cannot be opened for writing"},
            {M::Start, "cannot open: ", "it cannot be opened"},
            {M::Start, "cannot read: ", "it could not be read"},
            {M::Start, "cannot write: ", "it could not be written"},
            {M::Start, "cannot flush", "it could not be written to its disk"},
            {M::Start, "cannot close: ", "it could not be written to its disk"},
            {M::Whole, "cannot tell the file's identity", "the system cannot tell its identity"},
        };
        table.insert(table.end(), rest.begin(), rest.end());
        return table;
    }();
    return reasons;
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "1 record", "3 records".
QString Records(std::int64_t count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
}

}  // namespace

QString WindowReason(const std::string& error) {
    for (const Reason& reason : Reasons()) {
        switch (reason.match) {
            case Reason::Match::Whole:
                if (error == reason.text) return QString::fromLatin1(reason.words);
                break;
            case Reason::Match::Contains:
                if (error.find(reason.text) != std::string::npos)
                    return QString::fromLatin1(reason.words);
                break;
            case Reason::Match::Start: {
                if (!error.starts_with(reason.text)) break;
                std::string_view rest = std::string_view(error).substr(reason.text.size());
                while (!rest.empty() && (rest.front() == ':' || rest.front() == ' '))
                    rest.remove_prefix(1);
                if (rest.empty()) return QString::fromLatin1(reason.words);
                return QString::fromLatin1(reason.words) + QStringLiteral(" (") + Utf8(rest) +
                       QStringLiteral(")");
            }
        }
    }
    return Utf8(error);
}

QString CheckMessage(const QString& name, const std::string& error) {
    return QStringLiteral("Brennick could not check %1: %2.").arg(name, WindowReason(error));
}

QString ConvertMessage(const QString& name, const ConvertReport& report) {
    std::string error = report.error;
    if (error.empty() && TotalOf(report.after) > 0)
        error = "some references are left after converting";
    if (error.empty()) return {};
    const QString reason = WindowReason(error);
    QString message = QStringLiteral("Brennick could not convert %1: %2. ").arg(name, reason);
    if (report.overwritten > 0) {
        message += QStringLiteral(
                       "It overwrote %1 before it stopped; Convert again to finish, or "
                       "File \u203a Undo Convert to go back.")
                       .arg(Records(report.overwritten));
    } else if (report.finishedInterrupted && report.finished > 0) {
        message += QStringLiteral(
            "The Convert that was interrupted may be left part done; Convert again to finish it, "
            "or File \u203a Undo Convert to go back.");
    } else {
        message += QStringLiteral("Nothing was changed.");
    }
    return message;
}

QString UndoMessage(const QString& name, const UndoReport& report) {
    if (report.result == UndoResult::Restored && report.error.empty()) return {};
    static const std::string kRestoredBut = "restored, but ";
    if (report.error.starts_with(kRestoredBut)) {
        return QStringLiteral("Brennick gave %1 back its bytes from before the Convert, but %2.")
            .arg(name, WindowReason(report.error.substr(kRestoredBut.size())));
    }
    const QString reason = WindowReason(report.error.empty() ? "undo failed" : report.error);
    QString message =
        QStringLiteral("Brennick could not undo the Convert of %1: %2. ").arg(name, reason);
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
