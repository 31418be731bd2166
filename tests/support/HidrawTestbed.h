#pragma once

// USB HID devices with hidraw nodes in a umockdev testbed: sysfs, udev and the device nodes
// as the kernel would show them, for the program's own hidraw backend (hidapi and a udev
// monitor) to find, open, read and write. Works only in a program started under
// umockdev-wrapper (its preload library redirects /sys, /dev and the udev monitor).
//
// One piece is ours: hidapi waits for a report with poll() on the node, which umockdev
// does not emulate. The node is a pseudo-terminal; every report the test queues puts one
// byte into it, so poll() wakes, and the read() that follows goes to the testbed like any
// other, which hands out the report and takes the byte back. An unplugged node is hung
// up, as the kernel does, so that poll() reports the hang-up. The test program's own
// poll() stands before the C library's, to count the waits on a node that time out.
//
// umockdev sets UMOCKDEV_DIR when it makes a testbed, after it has started the testbed's
// worker thread, and takes it out when it finalizes one; that thread, GLib's and the
// program's read the environment at any moment. glibc's setenv() moves the environment to
// a new array when it adds a name and frees the old one under their getenv(), but only
// writes the new value's pointer when the name is there. So UMOCKDEV_DIR is in the
// environment from main() on, and testbeds are finalized only when the program ends.
// The test program's own setenv(), unsetenv() and putenv() note the names that came or went
// after the first testbed, for the tests to check that there were none.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// A USB device with one HID interface and its hidraw node.
struct HidrawSpec {
    int node = 0; // /dev/hidraw<node>
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString manufacturer;
    QString product;
    QString serial;
    QByteArray reportDescriptor;
    // False: the node's permissions let nobody open it (a user without the udev rule).
    bool mayOpen = true;
};

// The device end of one hidraw node, as the testbed's thread drives it. Thread-safe.
class HidrawNode {
public:
    struct State;
    explicit HidrawNode(std::shared_ptr<State> state);

    QString devnode() const;
    // Every report written to the node, in order, as written.
    std::vector<QByteArray> written() const;
    // The device's answer to each report written: the input reports it then sends. Called
    // on the testbed's thread.
    void setAnswer(std::function<std::vector<QByteArray>(const QByteArray& written)> answer);
    // One input report for the next read, as hidraw gives it (without a report ID when the
    // device does not number its reports).
    void queueInput(const QByteArray& report);
    // The next read fails with this error, as a read does once the device has gone.
    void failNextRead(int error);
    // Reads the program has made, and how often it opened the node.
    int reads() const;
    int opens() const;
    // The descriptors the program holds open on the node now.
    int openDescriptors() const;
    // Waits for a report on the node that ended with nothing to read (hidapi's read
    // time-outs).
    int idleWaits() const;

private:
    friend class HidrawTestbed;
    std::shared_ptr<State> state_;
};

class HidrawTestbed {
public:
    HidrawTestbed();
    ~HidrawTestbed();
    HidrawTestbed(const HidrawTestbed&) = delete;
    HidrawTestbed& operator=(const HidrawTestbed&) = delete;

    // False, with the reason, when the program does not run under umockdev's preload
    // library: the tests must then not go on, or they would see the machine's devices.
    static bool active(QString& why);

    // Plugs the device in: its sysfs entries, its node and their "add" uevents. A node
    // number serves once per testbed.
    HidrawNode plug(const HidrawSpec& spec);
    // The kernel's part of an unplug, which comes before udev's: the node hangs up, so
    // that a wait on it reports POLLHUP; reads fail with EIO and writes with ENODEV.
    void hangUp(const HidrawNode& node);
    // Unplugs it: the node hung up, a "remove" uevent and its entries gone.
    void unplug(const HidrawNode& node);

    // The inverter's descriptor: 8-byte input and output reports without report IDs.
    static QByteArray inverterDescriptor();
    // A keyboard's boot descriptor: 8-byte input reports, a 1-byte LED output report.
    static QByteArray keyboardDescriptor();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The names added to the environment ("+NAME") or taken out of it ("-NAME") since the
// program made its first testbed, in order, less those an earlier call returned.
QStringList takeEnvironmentNameChanges();

// Takes the calling thread's right to open files whatever their permissions (root has it)
// away while it lives, so that a node nobody may open cannot be opened by the tests
// either.
class ScopedNoFileAccessOverride {
public:
    ScopedNoFileAccessOverride();
    ~ScopedNoFileAccessOverride();
    ScopedNoFileAccessOverride(const ScopedNoFileAccessOverride&) = delete;
    ScopedNoFileAccessOverride& operator=(const ScopedNoFileAccessOverride&) = delete;

private:
    bool dropped_ = false;
};

} // namespace testsupport
