// Running the real gpsdo-dividers as a script does: arguments in, standard
// output, standard error and the exit status out. The program is the one
// built beside the tests unless GPSDO_TEST_PROGRAM names another, and
// GPSDO_TEST_EMULATOR runs it under a command (words separated by spaces):
// the Windows build is tested so, under Wine. Also the chip's rules
// written out plainly, to check what the program prints with exact
// arithmetic of our own.
#pragma once

#include "search/rational.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cli_test {

struct Result {
    int status = -1;  // exit status, or 128 + signal when a signal ended it
    std::string out;
    std::string err;
};

// A scratch file, removed again.
class TempFile {
public:
    TempFile() {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/gpsdo-cli-test-XXXXXX";
        int fd = mkstemp(path_.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        close(fd);
    }
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& text) const { WriteAt(path_, text); }
    static void WriteAt(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::string path_;
};

// Runs `argv` (argv[0] is the program, a path or a name looked up in PATH)
// with `input` on standard input.
inline Result RunArgv(const std::vector<std::string>& argv, const std::string& input = "") {
    TempFile in, out, err;
    in.Write(input);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int i = open(in.path().c_str(), O_RDONLY);
        int o = open(out.path().c_str(), O_WRONLY | O_TRUNC);
        int e = open(err.path().c_str(), O_WRONLY | O_TRUNC);
        if (i < 0 || o < 0 || e < 0) _exit(127);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        signal(SIGPIPE, SIG_DFL);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Long enough for a sanitizer build on a busy machine; a hang fails
    // instead of blocking the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = out.Read();
    r.err = err.Read();
    return r;
}

// The words that start gpsdo-dividers: the emulator's, then the program.
inline std::vector<std::string> ProgramCommand() {
    std::vector<std::string> words;
    if (const char* emulator = std::getenv("GPSDO_TEST_EMULATOR")) {
        std::istringstream in(emulator);
        for (std::string w; in >> w;) words.push_back(w);
    }
    const char* program = std::getenv("GPSDO_TEST_PROGRAM");
    words.push_back(program && *program ? program : GPSDO_PROGRAM);
    return words;
}

// True when the program runs under an emulator (the Windows build under
// Wine), where a few things of a POSIX process do not exist.
inline bool UnderEmulator() {
    const char* emulator = std::getenv("GPSDO_TEST_EMULATOR");
    return emulator && *emulator;
}

// gpsdo-dividers with these arguments.
inline Result Program(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv = ProgramCommand();
    argv.insert(argv.end(), args.begin(), args.end());
    return RunArgv(argv, input);
}

// A word quoted for the shell.
inline std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell command line; the command `program` in it runs gpsdo-dividers.
inline Result Shell(const std::string& script) {
    std::string function = "program() { ";
    for (const std::string& w : ProgramCommand()) function += ShellQuoted(w) + " ";
    return RunArgv({"/bin/sh", "-c", function + "\"$@\"; }; " + script});
}

// A short printable name of a test case from its texts, for the test list.
inline std::string CaseName(const std::vector<std::string>& words) {
    std::string name;
    for (const auto& w : words) {
        if (!name.empty()) name += ' ';
        for (unsigned char c : w.substr(0, 24)) name += (c > 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
    }
    return name.substr(0, 80);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// An exact value as the program prints it: a decimal ("5500000000",
// "66666666.5", "-0.25") or a fraction "A/B". Throws on anything else.
inline search::Rational Exact(const std::string& text) {
    if (text.empty()) throw std::runtime_error("empty exact value");
    auto slash = text.find('/');
    if (slash != std::string::npos) {
        search::Rational q(search::IntegerFromDecimal(text.substr(0, slash)), search::IntegerFromDecimal(text.substr(slash + 1)));
        if (search::Den(q) == 0) throw std::runtime_error("zero denominator: " + text);
        search::Canonicalize(q);
        return q;
    }
    std::size_t start = text[0] == '-' ? 1 : 0;
    auto point = text.find('.');
    std::string digits = text.substr(start);
    std::size_t decimals = 0;
    if (point != std::string::npos) {
        decimals = text.size() - point - 1;
        digits = text.substr(start, point - start) + text.substr(point + 1);
    }
    for (char c : digits)
        if (c < '0' || c > '9') throw std::runtime_error("not an exact value: " + text);
    const search::Integer ten = search::TenToThe(decimals);
    search::Rational q(search::IntegerFromDecimal(digits), ten);
    search::Canonicalize(q);
    return start ? search::Rational(-q) : q;
}

// ---- the chip's rules, written out plainly ------------------------------
struct Dividers {
    std::uint64_t N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS;
};

inline bool LowSpeedOk(std::uint64_t n) { return n == 1 || (n % 2 == 0 && n >= 2 && n <= (1u << 20)); }

// Every range rule of a plan (f3, VCO and every divider).
inline bool RangesHold(const Dividers& d, const search::Rational& FIN) {
    if (d.N31 < 1 || d.N31 > (1u << 19)) return false;
    if (d.N2_HS < 4 || d.N2_HS > 11 || d.N1_HS < 4 || d.N1_HS > 11) return false;
    if (d.N2_LS < 2 || d.N2_LS > (1u << 20) || d.N2_LS % 2 != 0) return false;
    if (!LowSpeedOk(d.NC1_LS) || !LowSpeedOk(d.NC2_LS)) return false;
    search::Rational f3 = FIN / search::Rational(search::Integer(static_cast<unsigned long>(d.N31)));
    if (f3 < 2000 || f3 > 2000000) return false;
    search::Rational vco = f3 * search::Rational(search::Integer(static_cast<unsigned long>(d.N2_HS * d.N2_LS)));
    return vco >= search::Rational(search::Integer("4850000000")) && vco <= search::Rational(search::Integer("5670000000"));
}

inline search::Rational VcoOf(const Dividers& d, const search::Rational& FIN) {
    return FIN * search::Rational(search::Integer(static_cast<unsigned long>(d.N2_HS * d.N2_LS))) /
           search::Rational(search::Integer(static_cast<unsigned long>(d.N31)));
}
inline search::Rational F1Of(const Dividers& d, const search::Rational& FIN) {
    return VcoOf(d, FIN) / search::Rational(search::Integer(static_cast<unsigned long>(d.N1_HS * d.NC1_LS)));
}
inline search::Rational F2Of(const Dividers& d, const search::Rational& FIN) {
    return VcoOf(d, FIN) / search::Rational(search::Integer(static_cast<unsigned long>(d.N1_HS * d.NC2_LS)));
}

}  // namespace cli_test
