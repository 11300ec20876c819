/*
 * Shows a SimInterface model to programs as a USB device node in a umockdev testbed. A service
 * thread calls syncWithModel every 5 ms; each call lets the model advance, then adds, replaces or
 * removes the sysfs device and its node file to match the model's enumeration. Each node gets its
 * own ioctl handler, which routes usbdevfs requests to handle. Submitted URBs become model control
 * or bulk calls, and their outcomes wait in a per-client queue until reaped. One mutex guards the
 * state shared by the service thread, the handler callbacks and the owning object.
 */
#include "sim/UmockdevDevice.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "link/usb/ByteOrder.h"

namespace sim {
namespace {

constexpr int kBusNumber = 1;
constexpr int kUsbDeviceMajor = 189;
constexpr std::uint16_t kDescriptorMaxPacket = 64;
constexpr Ms kServicePeriod{5};
// How long the attachment, when it ends, waits for the clients' device nodes to be let go.
constexpr Ms kClientsGoneLimit{10000};

// Builds a device descriptor followed by one configuration. The configuration holds an interface
// descriptor for each alternate setting of each interface and an endpoint descriptor for each
// endpoint, and all endpoints share maxPacket.
std::vector<std::uint8_t> descriptorsFor(const SimInterface::Enumeration& e, std::size_t maxPacket) {
  std::vector<std::uint8_t> bytes = {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 1};
  // Offsets 8 and 10 of the device descriptor hold the vendor and product ids, little-endian.
  usb::PutLe16(bytes.data() + 8, usb::kVendorId);
  usb::PutLe16(bytes.data() + 10, e.productId);
  const std::size_t configAt = bytes.size();
  // The total-length field at offsets 2-3 stays 0 until every descriptor after it is known.
  bytes.insert(bytes.end(), {9, 2, 0, 0, static_cast<std::uint8_t>(e.layout.interfaces.size()),
                             usb::kConfigurationValue, 0, 0x80, 50});
  for (std::size_t i = 0; i < e.layout.interfaces.size(); ++i) {
    const auto& settings = e.layout.interfaces[i];
    for (std::size_t a = 0; a < settings.size(); ++a) {
      bytes.insert(bytes.end(), {9, 4, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(a),
                                 static_cast<std::uint8_t>(settings[a].size()), 0xFF, 0, 0, 0});
      for (const usb::EndpointLayout& endpoint : settings[a]) {
        bytes.insert(bytes.end(), {7, 5, endpoint.address, endpoint.attributes, 0, 0, 0});
        // Fills the two zero bytes at offsets 4-5 of the endpoint descriptor just appended.
        usb::PutLe16(bytes.data() + bytes.size() - 3, static_cast<std::uint16_t>(maxPacket));
      }
    }
  }
  // Example: one interface with one setting and two endpoints gives 9 + 9 + 2 * 7 = 32 bytes from
  // configAt, written here as the configuration's total length.
  usb::PutLe16(bytes.data() + configAt + 2, static_cast<std::uint16_t>(bytes.size() - configAt));
  return bytes;
}

// One URB the client submitted and has not reaped yet.
struct Urb {
  UMockdevIoctlData* urbData = nullptr;     // our reference to the client's usbdevfs_urb
  UMockdevIoctlData* bufferData = nullptr;  // and to its buffer
  // The URB's address in the client's memory; DISCARDURB names a URB by this value.
  unsigned long clientAddress = 0;
  bool answered = false;  // false: the device never answers; only a discard ends it
  int status = 0;
  int actualLength = 0;
  // Model-clock time before which reap does not hand this URB back.
  Ms readyAt{0};
};

// Drops both references and clears the pointers, so releasing an already released Urb does
// nothing.
void release(Urb& urb) {
  if (urb.bufferData) g_object_unref(urb.bufferData);
  if (urb.urbData) g_object_unref(urb.urbData);
  urb.bufferData = urb.urbData = nullptr;
}

}  // namespace

struct UmockdevDevice::State {
  // What one device node (one stay on the bus) answers with.
  struct Node {
    State* state;
    // The model's bus generation when this node was added. onBus compares it with the current one,
    // so requests to a node from an earlier stay fail with ENODEV.
    std::uint64_t generation;
    UMockdevIoctlBase* handler;
  };

  explicit State(SimInterface& model) : model(model) {}

  SimInterface& model;
  UMockdevTestbed* testbed = nullptr;

  mutable std::mutex mutex;  // everything below
  std::map<UMockdevIoctlClient*, std::deque<Urb>> clients;
  // The handlers' signal user data points into these Nodes, so they are destroyed only with the
  // State.
  std::vector<std::unique_ptr<Node>> nodes;  // kept until the end: clients may still hold them
  std::string sysPath;
  std::string devNode;
  std::uint64_t shownGeneration = 0;
  std::vector<std::uint8_t> shownDescriptors;
  // Device numbers only grow, so every stay on the bus gets a new node path; the first is 2.
  int nextDeviceNumber = 2;
  std::jthread service;

  // Model time, not wall time; URB delays are measured against it.
  Ms now() const { return model.clock().now(); }

  void serviceLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
      syncWithModel();
      std::this_thread::sleep_for(kServicePeriod);
    }
  }

  // Brings the testbed in line with the model's bus state; true when they agree.
  bool syncWithModel() {
    // The model is serviced and enumerated before the lock is taken, so model work never runs
    // under the mutex.
    model.service();
    const SimInterface::Enumeration e = model.enumerate();
    const auto descriptors =
        e.present ? descriptorsFor(e, kDescriptorMaxPacket) : std::vector<std::uint8_t>{};
    std::lock_guard lock(mutex);
    const bool shown = !sysPath.empty();
    // A new generation or changed descriptors count as a new device: the old one is removed here
    // and added again below, as after a replug.
    if (shown && (!e.present || e.generation != shownGeneration || descriptors != shownDescriptors))
      removeDevice();
    if (e.present && sysPath.empty()) addDevice(e, descriptors);
    return true;
  }

  void addDevice(const SimInterface::Enumeration& e, const std::vector<std::uint8_t>& descriptors) {
    // The number is taken before anything can fail, so a failed add still uses it up.
    const int number = nextDeviceNumber++;
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", kBusNumber, number);
    const std::string name = "usb" + std::to_string(kBusNumber) + "/" + std::to_string(kBusNumber) + "-" +
                             std::to_string(number - 1);
    const std::string dev = std::to_string(kUsbDeviceMajor) + ":" + std::to_string(number);
    const std::string busnum = std::to_string(kBusNumber);
    const std::string devnum = std::to_string(number);
    char product[16];
    std::snprintf(product, sizeof product, "%04x\n", e.productId);
    // Attribute files end with a new line, as the kernel writes them.
    const std::string configuration =
        e.activeConfiguration ? std::to_string(e.activeConfiguration) + "\n" : "\n";
    gchar* path = umockdev_testbed_add_device(
        testbed, "usb", name.c_str(), nullptr,
        // sysfs attributes
        "busnum", (busnum + "\n").c_str(), "devnum", (devnum + "\n").c_str(), "speed", "12\n", "idVendor",
        "ffff\n", "idProduct", product, "bConfigurationValue", configuration.c_str(), "bNumConfigurations",
        "1\n", "dev", dev.c_str(), nullptr,
        // udev properties
        "DEVNAME", node, "DEVTYPE", "usb_device", "BUSNUM", busnum.c_str(), "DEVNUM", devnum.c_str(),
        nullptr);
    // A failed add leaves sysPath empty, so the next sync tries again with a new number.
    if (!path) return;
    sysPath = path;
    g_free(path);
    // The device node itself: an empty file; its requests go to the handler attached below.
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    const std::string nodeFile = std::string(root) + node;
    g_free(root);
    // Creates the bus directory under the testbed root before the file.
    g_mkdir_with_parents(nodeFile.substr(0, nodeFile.rfind('/')).c_str(), 0755);
    if (FILE* file = std::fopen(nodeFile.c_str(), "w")) std::fclose(file);
    umockdev_testbed_set_attribute_binary(testbed, sysPath.c_str(), "descriptors",
                                          const_cast<guint8*>(descriptors.data()),
                                          static_cast<gint>(descriptors.size()));
    auto nodeState = std::make_unique<Node>(Node{this, e.generation, umockdev_ioctl_base_new()});
    g_signal_connect(nodeState->handler, "handle-ioctl", G_CALLBACK(onIoctl), nodeState.get());
    g_signal_connect(nodeState->handler, "client-connected", G_CALLBACK(onConnected), nodeState.get());
    GError* error = nullptr;
    // On failure the device added above is removed again and the handler's reference is dropped,
    // so the testbed shows no half-made device.
    if (!umockdev_testbed_attach_ioctl(testbed, node, nodeState->handler, &error)) {
      g_clear_error(&error);
      umockdev_testbed_remove_device(testbed, sysPath.c_str());
      sysPath.clear();
      g_object_unref(nodeState->handler);
      return;
    }
    nodes.push_back(std::move(nodeState));
    devNode = node;
    shownGeneration = e.generation;
    shownDescriptors = descriptors;
    // The add event goes out last, once attributes, descriptors and handler are all in place.
    umockdev_testbed_uevent(testbed, sysPath.c_str(), "add");
  }

  // Called with the mutex held.
  void removeDevice() {
    // Transfers still waiting for the device end now, as they do when a device is pulled out.
    for (auto& [client, urbs] : clients)
      for (Urb& urb : urbs)
        if (!urb.answered) {
          urb.answered = true;
          urb.status = -ENODEV;
          urb.actualLength = 0;
          // readyAt 0 makes these URBs reapable at once, which still works after removal because
          // reap is served off the bus.
          urb.readyAt = Ms(0);
        }
    // The remove event goes out while the device still exists in the testbed; then the device and
    // its node file are deleted.
    umockdev_testbed_uevent(testbed, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed, sysPath.c_str());
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    std::remove((std::string(root) + devNode).c_str());
    g_free(root);
    sysPath.clear();
    devNode.clear();
  }

  static void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    State* state = static_cast<Node*>(data)->state;
    {
      std::lock_guard lock(state->mutex);
      // Creates an empty URB queue for the client; these entries are what openClients counts.
      state->clients[client];
    }
    // A closed device node ends its client object; that is when its URBs go.
    g_object_weak_ref(G_OBJECT(client), onClientGone, state);
  }

  // Runs when the client object is finalised. A client not found here was already dropped by the
  // destructor.
  static void onClientGone(gpointer data, GObject* client) {
    State* state = static_cast<State*>(data);
    std::lock_guard lock(state->mutex);
    auto found = state->clients.find(reinterpret_cast<UMockdevIoctlClient*>(client));
    if (found == state->clients.end()) return;
    for (Urb& urb : found->second) release(urb);
    state->clients.erase(found);
  }

  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    Node& node = *static_cast<Node*>(data);
    return node.state->handle(node, client) ? TRUE : FALSE;
  }

  // Always returns true: the ioctl counts as handled even when it fails with an errno.
  bool complete(UMockdevIoctlClient* client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
    return true;
  }

  bool onBus(const Node& node) const { return model.plugged() && model.generation() == node.generation; }

  bool handle(Node& node, UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
      // Reap and discard are served before the bus check, so a client can still collect its URBs
      // after the device has left.
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY:
        return reap(client, arg);
      case USBDEVFS_DISCARDURB:
        return discard(client, arg);
      default:
        break;
    }
    // Any other request fails with ENODEV while the model is unplugged or the node's generation is
    // gone.
    if (!onBus(node)) return complete(client, -1, ENODEV);
    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        const std::uint32_t caps =
            USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        return writeArg(client, arg, &caps, sizeof caps);
      }
      case USBDEVFS_GETDRIVER:
      case USBDEVFS_IOCTL:                     // disconnecting a kernel driver
        // The ENODATA error tells the client that no driver is bound.
        return complete(client, -1, ENODATA);  // no kernel driver holds the interface
      case USBDEVFS_SETCONFIGURATION: {
        unsigned int value = 0;
        if (!readArg(arg, &value, sizeof value)) return complete(client, -1, EFAULT);
        // The model learns the configuration first; the sysfs attribute follows it.
        model.selectConfiguration(static_cast<std::uint8_t>(value));
        std::lock_guard lock(mutex);
        if (!sysPath.empty())
          umockdev_testbed_set_attribute(testbed, sysPath.c_str(), "bConfigurationValue",
                                         std::to_string(value).c_str());
        return complete(client, 0, 0);
      }
      case USBDEVFS_CLAIMINTERFACE:
        // The model is asked afresh on each claim; when its enumeration says so, the claim fails
        // with EBUSY.
        return model.enumerate().claimFails ? complete(client, -1, EBUSY) : complete(client, 0, 0);
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_SETINTERFACE:
      case USBDEVFS_CLEAR_HALT:
      case USBDEVFS_RESETEP:
      case USBDEVFS_RESET:
        return complete(client, 0, 0);
      case USBDEVFS_SUBMITURB:
        return submit(node, client, arg);
      default:
        return complete(client, -1, ENOTTY);
    }
  }

  bool readArg(UMockdevIoctlData* arg, void* to, std::size_t size) {
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (!data) {
      g_clear_error(&error);
      return false;
    }
    // Copies at most what was resolved; any remaining bytes of to keep their earlier value.
    std::memcpy(to, data->data, std::min<std::size_t>(size, static_cast<std::size_t>(data->data_len)));
    g_object_unref(data);
    return true;
  }

  bool writeArg(UMockdevIoctlClient* client, UMockdevIoctlData* arg, const void* from, std::size_t size) {
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (!data) {
      g_clear_error(&error);
      return complete(client, -1, EFAULT);
    }
    umockdev_ioctl_data_update(data, 0, static_cast<guint8*>(const_cast<void*>(from)),
                               static_cast<gint>(size));
    g_object_unref(data);
    return complete(client, 0, 0);
  }

  bool submit(Node& node, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GError* error = nullptr;
    // Maps in the client's usbdevfs_urb; its buffer field is a pointer, which the second resolve
    // follows.
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
    if (!urbData) {
      g_clear_error(&error);
      return complete(client, -1, EFAULT);
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    Urb entry;
    entry.urbData = urbData;
    entry.clientAddress = urbData->client_addr;
    // A negative buffer_length counts as 0, leaving no buffer.
    const int length = std::max(urb->buffer_length, 0);
    if (length > 0) {
      entry.bufferData = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                     static_cast<gsize>(length), &error);
      if (!entry.bufferData) {
        g_clear_error(&error);
        release(entry);
        return complete(client, -1, EFAULT);
      }
    }
    std::vector<std::uint8_t> bytes;
    if (entry.bufferData)
      bytes.assign(entry.bufferData->data, entry.bufferData->data + entry.bufferData->data_len);

    SimInterface::Outcome outcome;
    std::size_t resultOffset = 0;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && bytes.size() >= 8) {
      const usb::ControlSetup setup{bytes[0], bytes[1], usb::Le16(&bytes[2]), usb::Le16(&bytes[4])};
      // The data stage follows the eight setup bytes. wanted is wLength capped by what the buffer
      // holds: buffer_length 72 with wLength 200 gives 64.
      const std::size_t wanted = std::min<std::size_t>(usb::Le16(&bytes[6]), bytes.size() - 8);
      outcome = model.control(node.generation, setup, std::span(bytes).subspan(8, wanted));
      // For device-to-host control transfers the model's answer lies after the setup bytes, so it
      // is copied back from offset 8.
      if ((setup.requestType & usb::kEndpointDirectionIn) && outcome.result > 0) resultOffset = 8;
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
      if (urb->endpoint & usb::kEndpointDirectionIn) {
        outcome = model.bulkIn(node.generation, urb->endpoint, bytes);
        if (outcome.result > 0) resultOffset = 0;
      } else {
        outcome = model.bulkOut(node.generation, urb->endpoint, bytes);
      }
    } else {
      release(entry);
      return complete(client, -1, EINVAL);
    }
    // Direction comes from bit 7 of the request type for control transfers and from the endpoint
    // address for bulk.
    const bool deviceIn = urb->type == USBDEVFS_URB_TYPE_CONTROL
                              ? (bytes.size() >= 8 && (bytes[0] & 0x80))
                              : (urb->endpoint & usb::kEndpointDirectionIn);
    if (deviceIn && outcome.result > 0 && entry.bufferData)
      umockdev_ioctl_data_update(entry.bufferData, resultOffset, bytes.data() + resultOffset, outcome.result);
    // A timed-out transfer is never marked answered, so it stays queued until a discard or a
    // removal ends it.
    entry.answered = !outcome.timedOut;
    // A failure on a present device reads as a stall (-EPIPE); once the node's generation is off
    // the bus it reads as -ENODEV.
    entry.status = outcome.result >= 0 ? 0 : (onBus(node) ? -EPIPE : -ENODEV);
    entry.actualLength = std::max(outcome.result, 0);
    // The URB becomes reapable only after the model's delay has passed on the model's clock.
    entry.readyAt = now() + outcome.delay;
    {
      std::lock_guard lock(mutex);
      clients[client].push_back(entry);
    }
    // The submission itself succeeds; the client sees the outcome only by reaping.
    return complete(client, 0, 0);
  }

  bool reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    Urb urb;
    {
      std::lock_guard lock(mutex);
      auto& urbs = clients[client];
      const Ms at = now();
      auto found = std::find_if(urbs.begin(), urbs.end(),
                                [at](const Urb& u) { return u.answered && at >= u.readyAt; });
      // Neither reap request blocks: with nothing ready, both return EAGAIN and the client must
      // ask again.
      if (found == urbs.end()) return complete(client, -1, EAGAIN);
      urb = *found;
      urbs.erase(found);
    }
    GError* error = nullptr;
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    if (!slot) {
      g_clear_error(&error);
      release(urb);
      return complete(client, -1, EFAULT);
    }
    // Status and actual length are written into the client's own usbdevfs_urb before its address
    // is handed back.
    umockdev_ioctl_data_update(urb.urbData, offsetof(usbdevfs_urb, status),
                               reinterpret_cast<guint8*>(&urb.status), sizeof urb.status);
    umockdev_ioctl_data_update(urb.urbData, offsetof(usbdevfs_urb, actual_length),
                               reinterpret_cast<guint8*>(&urb.actualLength), sizeof urb.actualLength);
    // The reap result is the client's URB pointer, written into the pointer slot the client
    // passed.
    umockdev_ioctl_data_set_ptr(slot, 0, urb.urbData);
    g_object_unref(slot);
    release(urb);
    return complete(client, 0, 0);
  }

  bool discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    unsigned long address = 0;
    // For DISCARDURB the argument is the URB's client address itself, so it is read from arg's
    // bytes directly instead of being resolved.
    std::memcpy(&address, arg->data,
                std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
    std::lock_guard lock(mutex);
    auto& urbs = clients[client];
    auto found = std::find_if(urbs.begin(), urbs.end(),
                              [address](const Urb& u) { return u.clientAddress == address; });
    // An address not queued for this client, including one already reaped, gets EINVAL.
    if (found == urbs.end()) return complete(client, -1, EINVAL);
    found->answered = true;
    // A discarded URB must still be reaped; it comes back at once with -ENOENT.
    found->status = -ENOENT;
    found->actualLength = 0;
    found->readyAt = Ms(0);
    return complete(client, 0, 0);
  }
};

UmockdevDevice::UmockdevDevice(SimInterface& device) : state_(std::make_unique<State>(device)) {
  state_->testbed = umockdev_testbed_new();
  // Without a testbed no thread starts, and ok() reports false.
  if (!state_->testbed) return;
  // One sync runs before the thread starts, so a present model's device is already shown when the
  // constructor returns.
  state_->syncWithModel();
  // The thread holds a raw State pointer; the destructor joins the thread before the State goes.
  state_->service = std::jthread([state = state_.get()](std::stop_token stop) { state->serviceLoop(stop); });
}

UmockdevDevice::~UmockdevDevice() {
  // Stopping the thread first means no sync runs while the testbed and clients are torn down.
  if (state_->service.joinable()) {
    state_->service.request_stop();
    state_->service.join();
  }
  // A device node the client closed just before is let go on umockdev's own thread a moment later,
  // and that calls onClientGone with this state: the state must outlive those calls.
  awaitClientsGone(kClientsGoneLimit);
  {
    std::lock_guard lock(state_->mutex);
    for (auto& [client, urbs] : state_->clients) {
      // A client still holding its node (one not closed first) no longer calls back.
      g_object_weak_unref(G_OBJECT(client), State::onClientGone, state_.get());
      for (Urb& urb : urbs) release(urb);
    }
    state_->clients.clear();
  }
  // The testbed is released before the handlers that were attached to it.
  if (state_->testbed) g_object_unref(state_->testbed);
  for (auto& node : state_->nodes) g_object_unref(node->handler);
}

bool UmockdevDevice::ok() const {
  return state_->testbed != nullptr;
}

std::string UmockdevDevice::deviceNode() const {
  std::lock_guard lock(state_->mutex);
  return state_->devNode;
}

int UmockdevDevice::openClients() const {
  std::lock_guard lock(state_->mutex);
  // Counts clients whose node has not yet been let go.
  return static_cast<int>(state_->clients.size());
}

bool UmockdevDevice::awaitClientsGone(Ms limit) const {
  // Uses wall-clock time, unlike the model clock used for URBs, and polls every 5 ms.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (openClients() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kServicePeriod);
  }
  return true;
}

bool UmockdevDevice::settle() {
  // Runs one sync on the caller's thread, alongside the service loop; returns false when there is
  // no testbed.
  return state_->testbed && state_->syncWithModel();
}

// Looks for a libasan.so mapped into this process and lists it first, since the sanitizer runtime
// must come first in LD_PRELOAD. The umockdev preload library follows, then any LD_PRELOAD already
// set.
std::string UmockdevDevice::PreloadValue() {
  std::string preload;
  if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
    char line[4096];
    while (preload.empty() && std::fgets(line, sizeof line, maps)) {
      // In a /proc/self/maps line the path starts at the first slash; only the first matching line
      // is used.
      const char* path = std::strchr(line, '/');
      if (path && std::strstr(path, "libasan.so")) {
        preload = path;
        // Strips the line's trailing newline.
        preload.erase(preload.find_last_not_of("\n") + 1);
      }
    }
    std::fclose(maps);
  }
  if (!preload.empty()) preload += ":";
  preload += "libumockdev-preload.so.0";
  // Example: with ASan mapped from /lib/libasan.so and LD_PRELOAD set to a.so, the result is
  // "/lib/libasan.so:libumockdev-preload.so.0:a.so".
  if (const char* existing = std::getenv("LD_PRELOAD"); existing && *existing)
    preload += std::string(":") + existing;
  return preload;
}

bool UmockdevDevice::RunningUnderUmockdev() {
  const char* preload = std::getenv("LD_PRELOAD");
  // A substring test on the variable's value; it does not check that the library is actually
  // loaded.
  return preload && std::strstr(preload, "libumockdev-preload");
}

}  // namespace sim
