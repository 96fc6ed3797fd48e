#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/pathtext.h"
#include "base/unicode.h"
#include "base/win32.h"
#include "support/host.h"

namespace brennick::test {

namespace {

// A lone surrogate's three-byte form stays that surrogate, so that a test can
// hand a program any Windows name.
std::wstring Wide(const std::string& utf8) {
    const std::u16string wide = base::Utf16FromUtf8(utf8, base::InvalidText::Keep);
    return std::wstring(wide.begin(), wide.end());
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');  // before the closing quote
    out.push_back(L'"');
    return out;
}

// A temporary file the child writes to. Wine's helper processes keep pipes
// open after the program ends, so output goes to files rather than pipes.
HANDLE CaptureFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"brt", 0, name) == 0)
        throw std::runtime_error("no temporary file for the program's output");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a capture file");
    return file;
}

// Everything written to the file, with CRLF line ends read back as LF.
std::string ReadBack(HANDLE file) {
    std::string text;
    LARGE_INTEGER start{};
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    return lf;
}

}  // namespace

namespace {

// Starts program with args, its standard output and error on out and err
// (inheritable handles; nullptr for none), and input from NUL. The program
// gets a console of its own without a window (CREATE_NO_WINDOW), so that the
// console events it raises reach no other process. Returns the process
// handle; throws when it cannot start.
HANDLE Start(const std::string& program, const std::vector<std::string>& args, HANDLE out,
             HANDLE err) {
    std::wstring commandLine = Quoted(Wide(program));
    for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring application = Wide(program);
    // On a busy machine Wine now and then fails to bring up a new process;
    // a few more tries ride that out. A program that is not there fails at
    // once, and the reason goes into the message.
    constexpr DWORD kTries = 5;
    DWORD error = ERROR_SUCCESS;
    for (DWORD attempt = 1; attempt <= kTries; ++attempt) {
        if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
            error = ERROR_SUCCESS;
            break;
        }
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || attempt == kTries)
            break;
        std::fprintf(stderr, "starting %s failed (error %lu), trying again\n", program.c_str(),
                     error);
        Sleep(100 * attempt);
    }
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (error != ERROR_SUCCESS)
        throw std::runtime_error("cannot start " + program + ": " +
                                 std::system_category().message(static_cast<int>(error)) + " (" +
                                 std::to_string(error) + ")");
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits for the process to end and closes its handle: its exit status, or -1
// when it hung and was stopped after 30 seconds.
int Finish(HANDLE process) {
    int status = -1;
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    } else {
        DWORD code = 0;
        if (GetExitCodeProcess(process, &code)) status = static_cast<int>(code);
    }
    CloseHandle(process);
    return status;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         StderrTo /*stderrTo*/, unsigned short /*columns*/) {
    HANDLE out = CaptureFile();
    HANDLE err = CaptureFile();
    HANDLE process = nullptr;
    try {
        process = Start(program, args, out, err);
    } catch (...) {
        CloseHandle(out);
        CloseHandle(err);
        throw;
    }
    ProgramResult result;
    result.status = Finish(process);
    result.out = ReadBack(out);
    result.err = ReadBack(err);
    CloseHandle(out);
    CloseHandle(err);
    return result;
}

OutputEnding RunWithStdout(const std::string& program, const std::vector<std::string>& args,
                           StdoutTo to) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = nullptr;
    if (to == StdoutTo::FailingDevice) {
        // No device refuses writes; a handle that may only read does.
        HANDLE file = CaptureFile();
        if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &out, GENERIC_READ,
                             TRUE, 0))
            out = nullptr;
        CloseHandle(file);
        if (out == nullptr) throw std::runtime_error("cannot make a read-only handle");
    } else if (to == StdoutTo::GoneReader || to == StdoutTo::GoneReaderIgnored) {
        HANDLE reader = nullptr;
        if (!CreatePipe(&reader, &out, &inherit, 0)) throw std::runtime_error("cannot make a pipe");
        CloseHandle(reader);  // the reader is gone before the first line
    }
    HANDLE err = CaptureFile();
    HANDLE process = nullptr;
    try {
        process = Start(program, args, out, err);
    } catch (...) {
        if (out != nullptr) CloseHandle(out);
        CloseHandle(err);
        throw;
    }
    if (out != nullptr) CloseHandle(out);
    OutputEnding ending;
    ending.status = Finish(process);
    ending.quietPipeEnd = ending.status == 1;
    ending.err = ReadBack(err);
    CloseHandle(err);
    return ending;
}

ProgramResult RunReadingOneLine(const std::string& program, const std::vector<std::string>& args,
                                const std::function<void()>& afterClose) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) throw std::runtime_error("cannot make a pipe");
    // The program gets the writing end alone: once this process closes the
    // reading end, the pipe has no reader.
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    HANDLE err = CaptureFile();
    HANDLE process = nullptr;
    try {
        process = Start(program, args, writer, err);
    } catch (...) {
        CloseHandle(reader);
        CloseHandle(writer);
        CloseHandle(err);
        throw;
    }
    CloseHandle(writer);
    ProgramResult result;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(reader, &c, 1, &got, nullptr) && got == 1) {
        if (c != '\r') result.out.push_back(c);
        if (c == '\n') break;
    }
    CloseHandle(reader);
    afterClose();
    result.status = Finish(process);
    result.err = ReadBack(err);
    CloseHandle(err);
    return result;
}

std::string FailingDeviceError() { return std::generic_category().message(EBADF); }

std::string NoStdoutReason() {
    return "a Windows program started without a standard output handle has nothing to fail: "
           "the C runtime drops what it writes there";
}

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::uintmax_t LinkCount(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + base::Utf8Of(path));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot read the links of " + base::Utf8Of(path));
    return info.nNumberOfLinks;
}

// The numbers the program gives them (cli/interrupt_win.cpp). Wine 8 sends
// Ctrl-C to a console's handlers, but GenerateConsoleCtrlEvent fails for
// Ctrl-Break (ERROR_INVALID_HANDLE) whatever the process group.
std::vector<InterruptWay> InterruptWays() {
    std::vector<InterruptWay> ways = {{2, "Ctrl-C"}};
    if (!UnderWine()) ways.push_back({21, "Ctrl-Break"});
    return ways;
}

std::string InterruptsNotDelivered() {
    std::string missing =
        "closing the console (CTRL_CLOSE_EVENT): no call raises it, only closing the console's "
        "window, and the program under test has a console without one";
    if (UnderWine())
        missing +=
            " (Wine ends a program whose console window is closed without calling its "
            "handler); Ctrl-Break: Wine's GenerateConsoleCtrlEvent cannot send CTRL_BREAK_EVENT";
    return missing;
}

// Nothing but the user can close a console: that request is refused.
void RaiseInterrupt(int number, const std::function<bool()>& taken) {
    const DWORD event = number == 2 ? CTRL_C_EVENT : number == 21 ? CTRL_BREAK_EVENT : ~DWORD{0};
    if (event == ~DWORD{0}) {
        std::fprintf(stderr, "test request: request %d cannot be raised here\n", number);
        return;
    }
    if (!GenerateConsoleCtrlEvent(event, 0)) {
        std::fprintf(stderr, "test request: no console event (error %lu)\n", GetLastError());
        return;
    }
    // A safety limit only, for a console that drops the event.
    const ULONGLONG giveUp = GetTickCount64() + 30000;
    while (!taken()) {
        if (GetTickCount64() > giveUp) {
            std::fprintf(stderr, "test request: the console handler never ran\n");
            return;
        }
        SwitchToThread();
    }
}

std::string CannotGiveATerminal() {
    return "a console for standard error alone cannot be given to a program here";
}

std::vector<std::filesystem::path> Devices(const std::filesystem::path& /*dir*/) {
    return {L"NUL"};
}

bool MakeFifo(const std::filesystem::path& /*path*/) { return false; }

bool NamesAreBytes() { return false; }

bool CaseSensitiveNames() { return false; }

std::string NoSuchFile() { return std::system_category().message(ERROR_FILE_NOT_FOUND); }

std::FILE* OpenStream(const std::filesystem::path& path, const char* mode) {
    return _wfopen(path.c_str(), Wide(mode).c_str());
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

void SetEnvironment(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
    const std::wstring wide = Wide(name);
    const DWORD needed = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD got = GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
    value.resize(got < needed ? got : 0);
    return base::Utf8FromUtf16(std::u16string(value.begin(), value.end()), base::InvalidText::Keep);
}

void UnsetEnvironment(const std::string& name) {
    SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
}

namespace {

HANDLE OpenForTimes(const std::filesystem::path& path, DWORD access) {
    HANDLE h =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + base::Utf8Of(path) + ": " +
                                 std::system_category().message(static_cast<int>(GetLastError())));
    return h;
}

}  // namespace

std::int64_t ModificationTime(const std::filesystem::path& path) {
    HANDLE h = OpenForTimes(path, FILE_READ_ATTRIBUTES);
    FILETIME written{};
    const bool ok = GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot read the time of " + base::Utf8Of(path));
    return static_cast<std::int64_t>((std::uint64_t{written.dwHighDateTime} << 32) |
                                     written.dwLowDateTime);
}

void SetModificationTime(const std::filesystem::path& path, std::int64_t time) {
    HANDLE h = OpenForTimes(path, FILE_WRITE_ATTRIBUTES);
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time));
    written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) >> 32);
    const bool ok = SetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot set the time of " + base::Utf8Of(path));
}

std::filesystem::path MemoryFolder() { return std::filesystem::temp_directory_path(); }

std::string StateFolderVariable() { return "LOCALAPPDATA"; }

void KillThisProcess() {
    TerminateProcess(GetCurrentProcess(), 137);
    std::abort();  // not reached
}

char PathListSeparator() { return ';'; }

FileSizeLimit::FileSizeLimit(std::uint64_t /*maxBytes*/)
    : reason_("Windows has no limit on the size of the files a process writes") {}

FileSizeLimit::~FileSizeLimit() = default;

std::string EndAtAWritePast(std::uint64_t /*maxBytes*/) {
    return "Windows has no limit on the size of the files a process writes";
}

void ResizeThrough(const files::RegularFile& file, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(reinterpret_cast<HANDLE>(file.NativeHandle()),
                                    FileEndOfFileInfo, &end, sizeof end))
        throw std::runtime_error("cannot resize the file: " +
                                 std::system_category().message(static_cast<int>(GetLastError())));
}

HeldForWriting::HeldForWriting(const std::filesystem::path& path) {
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        reason_ = "cannot hold the file open: " +
                  std::system_category().message(static_cast<int>(GetLastError()));
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

HeldForWriting::~HeldForWriting() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace brennick::test
