// Switches a `perf record` of the benchmark on and off around the steps it times, so that a
// profile holds the timed work and not the world's loading. Set QZ_PERF_CONTROL to the
// control FIFO (and, after a comma, the acknowledgement FIFO) handed to perf:
//   mkfifo ctl ack
//   QZ_PERF_CONTROL=ctl,ack perf record -D -1 --control fifo:ctl,ack -g -- <benchmark>
// Without the variable both calls do nothing.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qzbench {

class TPerfControl {
public:
    static TPerfControl& Get() {
        static TPerfControl sControl;
        return sControl;
    }
    void Enable() { Send("enable\n"); }
    void Disable() { Send("disable\n"); }

private:
    TPerfControl() {
        char const* fifos = getenv("QZ_PERF_CONTROL");
        if (!fifos || !*fifos) {
            return;
        }
        std::string control = fifos, ack;
        size_t comma = control.find(',');
        if (comma != std::string::npos) {
            ack = control.substr(comma + 1);
            control.resize(comma);
        }
        mControl = open(control.c_str(), O_WRONLY | O_CLOEXEC);
        if (mControl < 0) {
            fprintf(stderr, "QZ_PERF_CONTROL: cannot open \"%s\": %s\n", control.c_str(),
                    strerror(errno));
        }
        if (!ack.empty()) {
            mAck = open(ack.c_str(), O_RDONLY | O_CLOEXEC);
            if (mAck < 0) {
                fprintf(stderr, "QZ_PERF_CONTROL: cannot open \"%s\": %s\n", ack.c_str(),
                        strerror(errno));
            }
        }
    }
    ~TPerfControl() {
        if (mControl >= 0) {
            close(mControl);
        }
        if (mAck >= 0) {
            close(mAck);
        }
    }
    TPerfControl(TPerfControl const&) = delete;
    TPerfControl& operator=(TPerfControl const&) = delete;

    void Send(char const* command) {
        if (mControl < 0) {
            return;
        }
        size_t length = strlen(command);
        if (write(mControl, command, length) != ssize_t(length)) {
            return;
        }
        // Waits until perf has switched, so that no timed step falls outside the profile.
        char reply[16];
        if (mAck >= 0) {
            (void)!read(mAck, reply, sizeof reply);
        }
    }

    int mControl = -1;
    int mAck = -1;
};

}  // namespace qzbench
