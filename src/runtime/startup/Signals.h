#pragma once

namespace tidemark {

// The process's signal handling. SIGTERM and SIGHUP only record a stop request, which the program
// acts upon at its next safe point: at once while a prompt waits for a key, between two records
// during the conversion. SIGINT only records an interrupt, which a waiting prompt takes as
// Ctrl-Break and everything else ignores. The fatal signals put the terminal back through the
// registered emergency function and then end the process by the same signal; SIGTSTP puts it
// back the same way before the process stops, and the continue hook takes it over again after.
// SIGPIPE and SIGXFSZ are ignored, so that a reader gone away or a file size limit come back as
// write errors.
//
// Every handler is installed without SA_RESTART, and the handlers of SIGTERM, SIGHUP and SIGINT
// also write a byte into a wake pipe: a wait that polls the pipe beside its input ends on a
// signal that came at any time before it, not only on one that interrupts it.
class Signals {
public:
    // An async-signal-safe function without arguments.
    using Hook = void (*)();

    // Installs the handlers. Call once, early in main.
    static void install();
    // Called by the handlers of SIGTERM, SIGHUP and SIGINT: wakes a key wait in progress.
    static void setWakeHook(Hook hook);
    // The reading end of the wake pipe (non-blocking), or -1 before install. Its one reader
    // drains it when it wakes.
    static int wakeFd();
    // Called by the fatal-signal handler before the process dies, and by the SIGTSTP handler
    // before the process stops: puts the terminal back.
    static void setEmergencyRestore(Hook hook);
    // Called when the process goes on after a stop (SIGCONT, or the return from SIGTSTP): the
    // terminal's mode and contents may have been changed meanwhile.
    static void setContinueHook(Hook hook);

    // The signal that asked the program to stop (SIGTERM or SIGHUP), or 0.
    static int stopRequest();
    // Throws ProgramEnd for the signal that asked the program to stop, if there is one; the
    // termination then ends the program with 128 + the signal's number.
    static void checkStopRequest();
    // Records a stop request as the handler does.
    static void requestStop(int signalNumber);
    // Whether a SIGINT arrived since the last call; clears it.
    static bool takeInterrupt();
    // Forget the recorded requests, for tests.
    static void clearInterrupt();
    static void clearStopRequest();
};

} // namespace tidemark
