#include "link/usb/LibusbBackend.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/usb/CountedWait.h"

namespace usb {
namespace {

// A transfer's time-out is kept here rather than by libusb's timer (see CountedWait.h), checked
// between event slices.
constexpr timeval kEventSlice{0, 10'000};
// Where the event wait returns at once without an event (umockdev's device nodes are always ready),
// a short nap between two looks keeps a transfer that is not answered from spinning a core.
constexpr Ms kIdleNap{1};
// After a cancel, how long to wait for libusb to hand the transfer back before giving it up.
constexpr Ms kAbandonGrace{2000};

libusb_context* sharedContext() {
  static std::mutex mutex;
  static libusb_context* context = nullptr;  // kept for the life of the process
  std::lock_guard lock(mutex);
  if (!context && libusb_init(&context) != LIBUSB_SUCCESS) context = nullptr;
  return context;
}

// The libusb error a finished transfer's status stands for.
int errorOfStatus(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_TIMED_OUT:
      return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL:
      return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE:
      return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW:
      return LIBUSB_ERROR_OVERFLOW;
    case LIBUSB_TRANSFER_CANCELLED:
      return LIBUSB_ERROR_INTERRUPTED;
    default:
      return LIBUSB_ERROR_IO;
  }
}

// One transfer's state. It lives on the heap because a transfer that had to be given up still
// belongs to libusb; its completion callback then frees everything.
struct TransferState {
  std::atomic<int> completed{0};
  std::atomic<bool> abandoned{false};
  std::vector<unsigned char> buffer;
};

void LIBUSB_CALL onTransferDone(libusb_transfer* transfer) {
  auto* state = static_cast<TransferState*>(transfer->user_data);
  if (state->abandoned.load()) {
    libusb_free_transfer(transfer);
    delete state;
    return;
  }
  state->completed.store(1);
}

class LibusbDevice final : public Device {
 public:
  LibusbDevice(libusb_context* context, libusb_device_handle* handle, FoundEndpoints endpoints)
      : context_(context), handle_(handle), endpoints_(endpoints) {}

  ~LibusbDevice() override {
    libusb_release_interface(handle_, kInterfaceNumber);
    libusb_close(handle_);
  }

  int control(const ControlSetup& setup, std::span<std::uint8_t> data, Ms timeout) override {
    if (data.size() > 0xFFFF) return -1;
    auto* state = new TransferState;
    state->buffer.resize(LIBUSB_CONTROL_SETUP_SIZE + data.size());
    libusb_fill_control_setup(state->buffer.data(), setup.requestType, setup.request, setup.value,
                              setup.index, static_cast<std::uint16_t>(data.size()));
    const bool toDevice = (setup.requestType & kEndpointDirectionIn) == 0;
    if (toDevice && !data.empty())
      std::memcpy(state->buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, data.data(), data.size());
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (!transfer) {
      delete state;
      return -1;
    }
    libusb_fill_control_transfer(transfer, handle_, state->buffer.data(), onTransferDone, state, 0);
    const int moved = run(transfer, state, timeout);
    if (moved > 0 && !toDevice)
      std::memcpy(data.data(), state->buffer.data() + LIBUSB_CONTROL_SETUP_SIZE,
                  std::min<std::size_t>(static_cast<std::size_t>(moved), data.size()));
    finish(transfer, state);
    return moved;
  }

  int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> buffer, Ms timeout) override {
    return bulk(endpoint, buffer.data(), buffer.size(), false, timeout);
  }

  int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout) override {
    return bulk(endpoint, const_cast<std::uint8_t*>(data.data()), data.size(), true, timeout);
  }

  FoundEndpoints endpoints() const override { return endpoints_; }

  void abortTransfers() override { aborted_ = true; }

  std::string lastError() const override {
    if (lastError_ == LIBUSB_SUCCESS) return {};
    return std::string(libusb_error_name(lastError_)) + " (" + std::to_string(lastError_) + ")";
  }

 private:
  int bulk(std::uint8_t endpoint, std::uint8_t* bytes, std::size_t size, bool toDevice, Ms timeout) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return -1;
    auto* state = new TransferState;
    state->buffer.resize(size);
    if (toDevice && size) std::memcpy(state->buffer.data(), bytes, size);
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (!transfer) {
      delete state;
      return -1;
    }
    libusb_fill_bulk_transfer(transfer, handle_, endpoint, state->buffer.data(), static_cast<int>(size),
                              onTransferDone, state, 0);
    const int moved = run(transfer, state, timeout);
    if (moved > 0 && !toDevice) std::memcpy(bytes, state->buffer.data(), static_cast<std::size_t>(moved));
    finish(transfer, state);
    return moved;
  }

  // Submits and waits; the bytes moved, or -1. Leaves `state->abandoned` set when it had to stop
  // waiting for a transfer that libusb still holds.
  int run(libusb_transfer* transfer, TransferState* state, Ms timeout) {
    lastError_ = LIBUSB_SUCCESS;
    if (aborted_) return fail(LIBUSB_ERROR_INTERRUPTED);
    if (const int submitted = libusb_submit_transfer(transfer); submitted != LIBUSB_SUCCESS)
      return fail(submitted);
    using Clock = CountedWait::Clock;
    CountedWait wait(timeout, Clock::now());
    std::optional<Clock::time_point> cancelledAt;
    while (!state->completed.load()) {
      const auto now = Clock::now();
      const bool expired = wait.expiredAt(now);
      if (!cancelledAt && (aborted_ || expired)) {
        // What completed while this thread was not looking came in time.
        timeval none{0, 0};
        libusb_handle_events_timeout_completed(context_, &none, nullptr);
        if (state->completed.load()) break;
        libusb_cancel_transfer(transfer);
        cancelledAt = now;
      }
      if (cancelledAt && now - *cancelledAt > kAbandonGrace) {
        state->abandoned = true;
        // The callback may have run between the check and the flag.
        if (state->completed.load()) state->abandoned = false;
        return fail(LIBUSB_ERROR_TIMEOUT);
      }
      timeval slice = kEventSlice;
      libusb_handle_events_timeout_completed(context_, &slice, nullptr);
      if (!state->completed.load() && Clock::now() - now < kIdleNap) std::this_thread::sleep_for(kIdleNap);
    }
    if (transfer->status == LIBUSB_TRANSFER_CANCELLED && cancelledAt && !aborted_)
      return fail(LIBUSB_ERROR_TIMEOUT);
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED) return fail(errorOfStatus(transfer->status));
    return transfer->actual_length;
  }

  int fail(int error) {
    lastError_ = error;
    return -1;
  }

  static void finish(libusb_transfer* transfer, TransferState* state) {
    if (state->abandoned.load()) return;  // the callback frees both
    libusb_free_transfer(transfer);
    delete state;
  }

  libusb_context* context_;
  libusb_device_handle* handle_;
  const FoundEndpoints endpoints_;
  std::atomic<bool> aborted_{false};
  int lastError_ = LIBUSB_SUCCESS;  // the worker's own: only it transfers
};

// Reads configuration descriptor 0 into the layout the descriptor check works on.
bool readLayout(libusb_device* device, ConfigurationLayout& layout) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS || !config) return false;
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& interface = config->interface[i];
    auto& settings = layout.interfaces.emplace_back();
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& setting = interface.altsetting[a];
      auto& endpoints = settings.emplace_back();
      for (int e = 0; e < setting.bNumEndpoints; ++e)
        endpoints.push_back({setting.endpoint[e].bEndpointAddress, setting.endpoint[e].bmAttributes});
    }
  }
  libusb_free_config_descriptor(config);
  return true;
}

class LibusbBackend final : public Backend {
 public:
  OpenOutcome open() override {
    libusb_context* context = sharedContext();
    if (!context) return {OpenResult::NoDevice, nullptr};
    libusb_device_handle* handle = nullptr;
    for (std::uint16_t productId : kProductIds) {
      handle = libusb_open_device_with_vid_pid(context, kVendorId, productId);
      if (handle) break;
    }
    if (!handle) return {OpenResult::NoDevice, nullptr};

    libusb_set_auto_detach_kernel_driver(handle, 1);  // not supported everywhere; claiming tells
    int configuration = -1;
    if (libusb_get_configuration(handle, &configuration) != LIBUSB_SUCCESS ||
        configuration != kConfigurationValue) {
      if (libusb_set_configuration(handle, kConfigurationValue) != LIBUSB_SUCCESS)
        return unusable(handle, false);
    }
    if (libusb_claim_interface(handle, kInterfaceNumber) != LIBUSB_SUCCESS) return unusable(handle, false);
    libusb_device* device = libusb_get_device(handle);
    libusb_device_descriptor descriptor;
    ConfigurationLayout layout;
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS || !readLayout(device, layout))
      return unusable(handle, true);
    const auto endpoints = CheckConfigurationLayout(layout);
    if (!endpoints) return unusable(handle, true);
    return {OpenResult::Ok, std::make_unique<LibusbDevice>(context, handle, *endpoints)};
  }

 private:
  static OpenOutcome unusable(libusb_device_handle* handle, bool claimed) {
    if (claimed) libusb_release_interface(handle, kInterfaceNumber);
    libusb_close(handle);
    return {OpenResult::Unusable, nullptr};
  }
};

}  // namespace

std::unique_ptr<Backend> MakeLibusbBackend() {
  return std::make_unique<LibusbBackend>();
}

}  // namespace usb
