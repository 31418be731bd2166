#include "HidrawTestbed.h"

#include "TestSupport.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/hidraw.h>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

// glib's headers use the word that Qt defines as the keyword for signals.
#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

namespace testsupport {

struct HidrawNode::State {
    QString devnode;
    QString hidrawPath; // sysfs, as the testbed names it
    QString usbPath;
    QByteArray descriptor;
    UMockdevIoctlBase* handler = nullptr; // while attached
    int master = -1;                      // the testbed's end of the node
    int tokens = -1;                      // ours: where the wake-up bytes are taken back
    QByteArray terminal;                  // the node's pseudo-terminal, as /proc names it
    std::atomic<int> idleWaits{0};

    mutable std::mutex mutex; // guards everything below
    std::vector<QByteArray> written;
    std::deque<QByteArray> input;
    std::function<std::vector<QByteArray>(const QByteArray&)> answer;
    int readError = 0;
    bool gone = false;
    bool hungUp = false;
    int reads = 0;
    int opens = 0;

    // One byte in the node per report waiting: hidapi's poll() sees the node readable.
    void wake() const {
        if (hungUp)
            return;
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(master, &byte, 1);
    }
    void takeWakeUp() const {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(tokens, &byte, 1);
    }
};

namespace {

using State = HidrawNode::State;

// The kernel answers these on a hidraw node; hidapi asks for the descriptor size when it
// opens one, to tell a hidraw node from anything else.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto* state = static_cast<State*>(data);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    {
        std::lock_guard lock(state->mutex);
        if (state->gone) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
    }
    const auto reply = [&](gsize size, const std::function<void(guint8*)>& fill) {
        UMockdevIoctlData* target = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
        if (!target) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        fill(target->data);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(target);
    };
    const QByteArray& descriptor = state->descriptor;
    switch (request) {
    case HIDIOCGRDESCSIZE:
        reply(sizeof(int), [&](guint8* p) {
            const int size = int(descriptor.size());
            std::memcpy(p, &size, sizeof size);
        });
        break;
    case HIDIOCGRDESC:
        reply(sizeof(hidraw_report_descriptor), [&](guint8* p) {
            auto* rd = reinterpret_cast<hidraw_report_descriptor*>(p);
            rd->size = quint32(descriptor.size());
            std::memcpy(rd->value, descriptor.constData(), std::size_t(descriptor.size()));
        });
        break;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        break;
    }
    return TRUE;
}

gboolean onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto* state = static_cast<State*>(data);
    UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(state->mutex);
    ++state->reads;
    state->takeWakeUp();
    if (state->readError) {
        umockdev_ioctl_client_complete(client, -1, std::exchange(state->readError, 0));
    } else if (state->gone) {
        umockdev_ioctl_client_complete(client, -1, EIO);
    } else if (state->input.empty()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
    } else {
        const QByteArray report = state->input.front();
        state->input.pop_front();
        const int n = std::min(int(report.size()), buffer->data_len);
        std::memcpy(buffer->data, report.constData(), std::size_t(n));
        umockdev_ioctl_client_complete(client, n, 0);
    }
    return TRUE;
}

gboolean onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto* state = static_cast<State*>(data);
    UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
    const QByteArray report(reinterpret_cast<const char*>(buffer->data), buffer->data_len);
    std::lock_guard lock(state->mutex);
    if (state->gone) {
        // hidraw's answer once the device has gone.
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    state->written.push_back(report);
    if (state->answer) {
        for (const QByteArray& input : state->answer(report)) {
            state->input.push_back(input);
            state->wake();
        }
    }
    umockdev_ioctl_client_complete(client, buffer->data_len, 0);
    return TRUE;
}

void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, gpointer data) {
    auto* state = static_cast<State*>(data);
    std::lock_guard lock(state->mutex);
    ++state->opens;
}

// The nodes whose waits are counted, by their pseudo-terminal. Never destroyed: other
// threads may still wait in poll() while the program ends.
struct Watched {
    std::mutex mutex;
    std::vector<std::weak_ptr<State>> nodes;
};
Watched& watched() {
    static auto* const nodes = new Watched;
    return *nodes;
}

// Where a descriptor of this process leads, straight from the kernel: umockdev's preload
// library rewrites the paths it is given.
QByteArray descriptorTarget(int fd) {
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    char target[PATH_MAX];
    const long n = syscall(SYS_readlinkat, AT_FDCWD, link.constData(), target, sizeof target - 1);
    return n > 0 ? QByteArray(target, qsizetype(n)) : QByteArray();
}

// A wait on one descriptor that ended with nothing to read: if the descriptor is one of
// the testbed's nodes, that node counts one idle wait.
void noteIdleWait(int fd) {
    Watched& w = watched();
    std::lock_guard lock(w.mutex);
    if (w.nodes.empty())
        return;
    const QByteArray path = descriptorTarget(fd);
    for (const auto& weak : w.nodes)
        if (const auto state = weak.lock(); state && state->terminal == path)
            ++state->idleWaits;
}

// Before the first testbed the name leads nowhere, so the preload shows an empty sysfs
// rather than this machine's.
const ProgramEnvironment umockdevDir([] {
    if (!qEnvironmentVariableIsSet("UMOCKDEV_DIR"))
        qputenv("UMOCKDEV_DIR", "/nonexistent/solmira-tests/no-testbed");
});

// Never destroyed: umockdev changes the environment when the testbeds are finalized, as the
// program ends.
struct NameChanges {
    std::mutex mutex;
    bool noting = false; // from the first testbed on
    QStringList changes;
};
NameChanges& nameChanges() {
    static auto* const changes = new NameChanges;
    return *changes;
}

void noteNameChange(QChar sign, QByteArrayView name) {
    NameChanges& changes = nameChanges();
    std::lock_guard lock(changes.mutex);
    if (changes.noting)
        changes.changes << QString(sign) + QString::fromLocal8Bit(name);
}

// Testbeds that have served. Finalizing one takes UMOCKDEV_DIR out of the environment while
// its worker and GLib's threads still run, so that waits until the program ends.
struct Served {
    std::vector<UMockdevTestbed*> testbeds;
    ~Served() {
        for (UMockdevTestbed* testbed : testbeds)
            g_object_unref(testbed);
    }
};
Served& served() {
    static Served testbeds;
    return testbeds;
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QString hex4(int value) {
    return QStringLiteral("%1").arg(value, 4, 16, QChar(u'0')).toUpper();
}

} // namespace

HidrawNode::HidrawNode(std::shared_ptr<State> state) : state_(std::move(state)) {}

QString HidrawNode::devnode() const {
    return state_->devnode;
}

std::vector<QByteArray> HidrawNode::written() const {
    std::lock_guard lock(state_->mutex);
    return state_->written;
}

void HidrawNode::setAnswer(
    std::function<std::vector<QByteArray>(const QByteArray& written)> answer) {
    std::lock_guard lock(state_->mutex);
    state_->answer = std::move(answer);
}

void HidrawNode::queueInput(const QByteArray& report) {
    std::lock_guard lock(state_->mutex);
    state_->input.push_back(report);
    state_->wake();
}

void HidrawNode::failNextRead(int error) {
    std::lock_guard lock(state_->mutex);
    state_->readError = error;
    state_->wake();
}

int HidrawNode::reads() const {
    std::lock_guard lock(state_->mutex);
    return state_->reads;
}

int HidrawNode::opens() const {
    std::lock_guard lock(state_->mutex);
    return state_->opens;
}

int HidrawNode::openDescriptors() const {
    int count = 0;
    QByteArray terminal;
    int tokens = -1;
    {
        std::lock_guard lock(state_->mutex);
        terminal = state_->terminal;
        tokens = state_->tokens;
    }
    if (terminal.isEmpty())
        return 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        throw std::runtime_error("cannot list /proc/self/fd");
    while (const dirent* entry = ::readdir(dir)) {
        bool number = false;
        const int fd = QByteArray(entry->d_name).toInt(&number);
        if (number && fd != tokens && fd != ::dirfd(dir) && descriptorTarget(fd) == terminal)
            ++count;
    }
    ::closedir(dir);
    return count;
}

int HidrawNode::idleWaits() const {
    return state_->idleWaits.load();
}

struct HidrawTestbed::Impl {
    UMockdevTestbed* testbed = nullptr;
    std::vector<std::shared_ptr<State>> nodes;
    int hidDevices = 0; // the kernel numbers every HID device it sees anew

    QString root() const {
        char* dir = umockdev_testbed_get_root_dir(testbed);
        const QString path = QString::fromUtf8(dir);
        g_free(dir);
        return path;
    }

    void detach(State& state) {
        if (state.handler) {
            umockdev_testbed_detach_ioctl(testbed, state.devnode.toUtf8().constData(), nullptr);
            g_object_unref(state.handler);
            state.handler = nullptr;
        }
        if (state.tokens >= 0)
            ::close(state.tokens);
        state.tokens = -1;
        state.master = -1;
        Watched& w = watched();
        std::lock_guard lock(w.mutex);
        std::erase_if(w.nodes, [&](const auto& weak) {
            const auto d = weak.lock();
            return !d || d.get() == &state;
        });
    }
};

HidrawTestbed::HidrawTestbed() : impl_(std::make_unique<Impl>()) {
    {
        NameChanges& changes = nameChanges();
        std::lock_guard lock(changes.mutex);
        changes.noting = true;
    }
    impl_->testbed = umockdev_testbed_new();
}

HidrawTestbed::~HidrawTestbed() {
    for (const auto& state : impl_->nodes)
        impl_->detach(*state);
    // The next testbed's UMOCKDEV_DIR takes the program's eyes off this one.
    served().testbeds.push_back(impl_->testbed);
}

bool HidrawTestbed::active(QString& why) {
    if (!dlopen("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
        why = QStringLiteral("not started under umockdev-wrapper");
        return false;
    }
    return true;
}

HidrawNode HidrawTestbed::plug(const HidrawSpec& spec) {
    const QString name = QStringLiteral("hidraw%1").arg(spec.node);
    const QString usb =
        QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-%1").arg(spec.node + 1);
    const QString hid = usb + QStringLiteral("/1-%1:1.0/0003:%2:%3.%4")
                                  .arg(spec.node + 1)
                                  .arg(hex4(spec.vendorId), hex4(spec.productId))
                                  .arg(++impl_->hidDevices, 4, 10, QChar(u'0'));
    const QString hidraw = hid + QStringLiteral("/hidraw/") + name;
    const QStringList description = {
        QStringLiteral("P: ") + usb,
        QStringLiteral("E: SUBSYSTEM=usb"),
        QStringLiteral("E: DEVTYPE=usb_device"),
        QStringLiteral("A: idVendor=") + hex4(spec.vendorId).toLower(),
        QStringLiteral("A: idProduct=") + hex4(spec.productId).toLower(),
        QStringLiteral("A: manufacturer=") + spec.manufacturer,
        QStringLiteral("A: product=") + spec.product,
        QStringLiteral("A: serial=") + spec.serial,
        QString(),
        QStringLiteral("P: ") + usb + QStringLiteral("/1-%1:1.0").arg(spec.node + 1),
        QStringLiteral("E: SUBSYSTEM=usb"),
        QStringLiteral("E: DEVTYPE=usb_interface"),
        QStringLiteral("A: bInterfaceNumber=00"),
        QString(),
        QStringLiteral("P: ") + hid,
        QStringLiteral("E: SUBSYSTEM=hid"),
        QStringLiteral("E: DRIVER=hid-generic"),
        QStringLiteral("E: HID_ID=0003:0000%1:0000%2")
            .arg(hex4(spec.vendorId), hex4(spec.productId)),
        QStringLiteral("E: HID_NAME=") + spec.manufacturer + u' ' + spec.product,
        QStringLiteral("E: HID_UNIQ=") + spec.serial,
        QStringLiteral("H: report_descriptor=") + hex(spec.reportDescriptor),
        QStringLiteral("L: driver=../../../../../../../bus/hid/drivers/hid-generic"),
        QString(),
        QStringLiteral("P: ") + hidraw,
        // A node with contents is a plain file, which permissions can close; one without
        // is a pseudo-terminal that the testbed answers for.
        QStringLiteral("N: ") + name + (spec.mayOpen ? QString() : QStringLiteral("=00")),
        QStringLiteral("E: SUBSYSTEM=hidraw"),
        QStringLiteral("E: DEVNAME=") + name,
        QStringLiteral("L: device=../.."),
        QString(),
    };

    auto state = std::make_shared<State>();
    state->devnode = QStringLiteral("/dev/") + name;
    state->hidrawPath = QStringLiteral("/sys") + hidraw;
    state->usbPath = QStringLiteral("/sys") + usb;
    state->descriptor = spec.reportDescriptor;
    for (const auto& earlier : impl_->nodes)
        if (earlier->devnode == state->devnode)
            throw std::logic_error("umockdev makes a node only once: plug a returning device "
                                   "under the next number, as the kernel does when its old "
                                   "one is taken");

    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(impl_->testbed,
                                          description.join(u'\n').toUtf8().constData(), &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev: " + message);
    }
    const QByteArray devnode = state->devnode.toUtf8();
    if (spec.mayOpen) {
        state->master = umockdev_testbed_get_dev_fd(impl_->testbed, devnode.constData());
        state->terminal = ptsname(state->master);
        state->tokens = ::open(state->terminal.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios raw{};
        tcgetattr(state->tokens, &raw);
        cfmakeraw(&raw);
        tcsetattr(state->tokens, TCSANOW, &raw);
        state->handler = umockdev_ioctl_base_new();
        g_signal_connect(state->handler, "handle-ioctl", G_CALLBACK(onIoctl), state.get());
        g_signal_connect(state->handler, "handle-read", G_CALLBACK(onRead), state.get());
        g_signal_connect(state->handler, "handle-write", G_CALLBACK(onWrite), state.get());
        g_signal_connect(state->handler, "client-connected", G_CALLBACK(onConnected), state.get());
        if (!umockdev_testbed_attach_ioctl(impl_->testbed, devnode.constData(), state->handler,
                                           &error)) {
            const std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("umockdev: " + message);
        }
    } else {
        QFile::setPermissions(impl_->root() + state->devnode, QFileDevice::Permissions());
    }
    if (spec.mayOpen) {
        Watched& w = watched();
        std::lock_guard lock(w.mutex);
        w.nodes.push_back(state);
    }
    impl_->nodes.push_back(state);
    return HidrawNode(state);
}

void HidrawTestbed::hangUp(const HidrawNode& node) {
    State& state = *node.state_;
    std::lock_guard lock(state.mutex);
    state.gone = true;
    if (state.hungUp || state.master < 0)
        return;
    state.hungUp = true;
    // The pseudo-terminal hangs up once its master side is closed. umockdev owns that
    // descriptor and closes it itself later, so its number is kept, on /dev/null.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        throw std::runtime_error("cannot open /dev/null");
    ::dup2(null, state.master);
    ::close(null);
}

void HidrawTestbed::unplug(const HidrawNode& node) {
    hangUp(node);
    State& state = *node.state_;
    umockdev_testbed_uevent(impl_->testbed, state.hidrawPath.toUtf8().constData(), "remove");
    umockdev_testbed_remove_device(impl_->testbed, state.usbPath.toUtf8().constData());
}

QByteArray HidrawTestbed::inverterDescriptor() {
    return QByteArray::fromHex("0600ff" // usage page: vendor defined
                               "0901"   // usage 1
                               "a101"   // collection: application
                               "1500"   // logical minimum 0
                               "26ff00" // logical maximum 255
                               "7508"   // report size: 8 bits
                               "9508"   // report count: 8
                               "0901"   // usage 1
                               "8102"   // input
                               "0901"   // usage 1
                               "9102"   // output
                               "c0");   // end collection
}

QByteArray HidrawTestbed::keyboardDescriptor() {
    // The standard boot keyboard's report descriptor (USB HID's appendix B.1).
    return QByteArray::fromHex("05010906a101050719e029e7150025017501950881029501750881019505"
                               "7501050819012905910295017503910195067508150025650507190029"
                               "658100c0");
}

QStringList takeEnvironmentNameChanges() {
    NameChanges& changes = nameChanges();
    std::lock_guard lock(changes.mutex);
    return std::exchange(changes.changes, {});
}

ScopedNoFileAccessOverride::ScopedNoFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    const quint32 rights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (!(data[0].effective & rights))
        return;
    data[0].effective &= ~rights;
    dropped_ = syscall(SYS_capset, &header, data) == 0;
}

ScopedNoFileAccessOverride::~ScopedNoFileAccessOverride() {
    if (!dropped_)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective |= (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    syscall(SYS_capset, &header, data);
}

} // namespace testsupport

// hidapi waits for a report with poll() on the node before it reads; a wait that times
// out never reaches umockdev. Defined here, poll() comes before the C library's for every
// caller in the test program, so that the testbed can count those waits.
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const auto next = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    const int result = next(fds, count, timeout);
    if (result == 0 && count == 1 && timeout > 0) {
        const int saved = errno;
        testsupport::noteIdleWait(fds[0].fd);
        errno = saved;
    }
    return result;
}

// umockdev's testbed changes the environment through setenv() and unsetenv(), Qt through
// those too. Defined here, they come before the C library's for every caller in the test
// program, so that the testbed can note each name that comes or goes; a value that
// changes is no matter (glibc writes the new pointer in place and frees nothing).
extern "C" int setenv(const char* name, const char* value, int replace) noexcept {
    using SetEnv = int (*)(const char*, const char*, int);
    static const auto next = reinterpret_cast<SetEnv>(dlsym(RTLD_NEXT, "setenv"));
    if (name && !getenv(name))
        testsupport::noteNameChange(u'+', name);
    return next(name, value, replace);
}

extern "C" int unsetenv(const char* name) noexcept {
    using UnsetEnv = int (*)(const char*);
    static const auto next = reinterpret_cast<UnsetEnv>(dlsym(RTLD_NEXT, "unsetenv"));
    if (getenv(name))
        testsupport::noteNameChange(u'-', name);
    return next(name);
}

// glibc's putenv() takes a name without "=" out.
extern "C" int putenv(char* string) noexcept {
    using PutEnv = int (*)(char*);
    static const auto next = reinterpret_cast<PutEnv>(dlsym(RTLD_NEXT, "putenv"));
    const char* equals = std::strchr(string, '=');
    const QByteArray name = equals ? QByteArray(string, equals - string) : QByteArray(string);
    const bool present = getenv(name.constData()) != nullptr;
    if (equals && !present)
        testsupport::noteNameChange(u'+', name);
    else if (!equals && present)
        testsupport::noteNameChange(u'-', name);
    return next(string);
}
