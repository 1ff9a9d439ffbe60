/*
 * Makes, decodes and splits Ogg Vorbis files for tests. MakeTone and DecodeWithOggdec run
 * command-line tools through RunTool, which blocks until the child has ended, so a tool's output
 * file can be read once it returns true. Both pass data through a temporary file beside the given
 * path and remove it on success and failure alike. OggPages works on bytes in memory alone.
 */
#include "support/ogg_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace qztest {

bool RunTool(std::vector<std::string> const& argv) {
    std::vector<char*> args;
    for (std::string const& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // Searches PATH, so bare names such as "sox" work. The vector must not be empty, as its first
    // entry names the program.
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return false;
    }
    // A child ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeTone(std::string const& path, int rate, int channels, double seconds,
              double frequency) {
    std::string wav = path + ".wav";
    std::vector<std::string> sox = {"sox", "-D", "-n", "-r", std::to_string(rate),
                                    "-c", std::to_string(channels), "-b", "16", wav,
                                    "synth", std::to_string(seconds), "sine",
                                    std::to_string(frequency)};
    // A second sine gives the second channel its own pitch: 440 Hz on the left goes with 660 Hz on
    // the right.
    if (channels == 2) {
        sox.push_back("sine");
        sox.push_back(std::to_string(frequency * 1.5));
    }
    // A gain of -6 dB multiplies the amplitude by about 0.5.
    sox.push_back("gain");
    sox.push_back("-6");
    bool made = RunTool(sox) &&
                RunTool({"oggenc", "-Q", "--serial", "1", "-o", path, wav});
    std::remove(wav.c_str());
    return made;
}

std::string DecodeWithOggdec(std::string const& path) {
    std::string raw = path + ".raw";
    std::string pcm;
    // Raw output has no WAV header, so the first byte belongs to a sample.
    if (RunTool({"oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw, path})) {
        std::ifstream in(raw, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        pcm = all.str();
    }
    std::remove(raw.c_str());
    return pcm;
}

std::vector<std::string> OggPages(std::string const& bytes) {
    std::vector<std::string> pages;
    size_t at = 0;
    // A page: "OggS", 22 bytes of header, the segment table, then the segments.
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        // A page cut off in its segment table or body ends the walk; the whole pages before it are
        // kept.
        if (at + 27 + segments > bytes.size()) {
            break;
        }
        // Each table entry is the length of one segment. Entries 255, 255 and 10 make a body of
        // 520 bytes and a page of 27 + 3 + 520 = 550.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += static_cast<unsigned char>(bytes[at + 27 + i]);
        }
        size_t size = 27 + segments + body;
        if (at + size > bytes.size()) {
            break;
        }
        pages.push_back(bytes.substr(at, size));
        at += size;
    }
    return pages;
}

}  // namespace qztest
