// org.freedesktop.Notifications over sd-bus. Each notification gets a private connection on its own thread;
// the wait for the user also watches an eventfd that a stop request writes.
// Signals count only when they come from the unique name that owned the service when the notification was
// sent, and only for the id it returned: any other client on the session bus can emit an ActionInvoked,
// and must not open links by doing so. Servers without a default action (xfce4-notifyd, for one) only
// close the notification on a click; the wait then ends as closed.
#include "platform/notifier.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/fd.h"
#include "platform/linux/sd_bus_handles.h"

namespace platform {

namespace {

namespace h = sd_bus_handles;

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Bounds each method call, so a server that never answers cannot hold the thread.
constexpr std::uint64_t kCallLimitUs = 10'000'000;

// What the matched signals reported so far; filled by the callbacks inside sd_bus_process.
struct Events {
    std::string owner;
    std::vector<std::pair<std::uint32_t, std::string>> actions;
    std::vector<std::uint32_t> closed;
    bool owner_gone = false;
};

bool from_owner(sd_bus_message* message, const Events& events) {
    const char* sender = sd_bus_message_get_sender(message);
    return sender != nullptr && events.owner == sender;
}

int on_action(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto& events = *static_cast<Events*>(userdata);
    std::uint32_t id = 0;
    const char* key = nullptr;
    if (from_owner(message, events) && sd_bus_message_read(message, "us", &id, &key) >= 0) {
        events.actions.emplace_back(id, key);
    }
    return 0;
}

int on_closed(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto& events = *static_cast<Events*>(userdata);
    std::uint32_t id = 0;
    std::uint32_t reason = 0;
    if (from_owner(message, events) && sd_bus_message_read(message, "uu", &id, &reason) >= 0) {
        events.closed.push_back(id);
    }
    return 0;
}

int on_owner_changed(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto& events = *static_cast<Events*>(userdata);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) >= 0 &&
        std::string_view(name) == kService && events.owner != new_owner) {
        events.owner_gone = true;
    }
    return 0;
}

std::expected<h::Bus, NotifyError> connect(const std::optional<std::string>& address) {
    sd_bus* raw = nullptr;
    if (!address) {
        if (sd_bus_open_user(&raw) < 0) {
            return std::unexpected(NotifyError::no_bus);
        }
        return h::Bus(raw);
    }
    if (sd_bus_new(&raw) < 0) {
        return std::unexpected(NotifyError::no_bus);
    }
    h::Bus bus(raw);
    if (sd_bus_set_address(raw, address->c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
        sd_bus_start(raw) < 0) {
        return std::unexpected(NotifyError::no_bus);
    }
    return bus;
}

std::expected<std::string, NotifyError> service_owner(sd_bus* bus) {
    h::Error error;
    sd_bus_message* raw = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", error.get(), &raw, "s", kService) < 0) {
        return std::unexpected(NotifyError::no_server);
    }
    const h::Message reply(raw);
    const char* owner = nullptr;
    if (sd_bus_message_read(raw, "s", &owner) < 0) {
        return std::unexpected(NotifyError::no_server);
    }
    return std::string(owner);
}

// Matches installed before Notify: the server may signal about the new id before its reply arrives.
std::expected<std::vector<h::Slot>, NotifyError> watch(sd_bus* bus, Events& events) {
    std::vector<h::Slot> slots;
    const auto add = [&](const char* sender, const char* path, const char* iface, const char* member,
                         sd_bus_message_handler_t handler) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(bus, &slot, sender, path, iface, member, handler, &events) < 0) {
            return false;
        }
        slots.emplace_back(slot);
        return true;
    };
    const char* owner = events.owner.c_str();
    if (!add(owner, kObjectPath, kInterface, "ActionInvoked", on_action) ||
        !add(owner, kObjectPath, kInterface, "NotificationClosed", on_closed)) {
        return std::unexpected(NotifyError::notify_failed);
    }
    sd_bus_slot* slot = nullptr;
    const std::string rule =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
        std::string(kService) + "'";
    if (sd_bus_add_match(bus, &slot, rule.c_str(), on_owner_changed, &events) < 0) {
        return std::unexpected(NotifyError::notify_failed);
    }
    slots.emplace_back(slot);
    return slots;
}

// Whether the server reads markup in bodies; a failed query counts as no.
bool reads_body_markup(sd_bus* bus, const std::string& owner) {
    h::Error error;
    sd_bus_message* raw = nullptr;
    if (sd_bus_call_method(bus, owner.c_str(), kObjectPath, kInterface, "GetCapabilities", error.get(), &raw,
                           "") < 0) {
        return false;
    }
    const h::Message reply(raw);
    char** capabilities = nullptr;
    if (sd_bus_message_read_strv(raw, &capabilities) < 0 || capabilities == nullptr) {
        return false;
    }
    bool markup = false;
    for (char** it = capabilities; *it != nullptr; ++it) {
        markup = markup || std::string_view(*it) == "body-markup";
        free(*it);  // sd-bus hands out malloc'd strings
    }
    free(static_cast<void*>(capabilities));
    return markup;
}

int append_hints(sd_bus_message* message, const std::vector<std::pair<std::string, std::string>>& hints) {
    int r = sd_bus_message_open_container(message, 'a', "{sv}");
    for (const auto& [key, value] : hints) {
        if (r >= 0) {
            r = sd_bus_message_append(message, "{sv}", key.c_str(), "s", value.c_str());
        }
    }
    return r < 0 ? r : sd_bus_message_close_container(message);
}

std::expected<std::uint32_t, NotifyError> send_notify(sd_bus* bus, const std::string& owner,
                                                      const std::string& app_name,
                                                      const Notification& notification, bool markup) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, owner.c_str(), kObjectPath, kInterface, "Notify") < 0) {
        return std::unexpected(NotifyError::notify_failed);
    }
    const h::Message call(raw);
    const std::string body = markup ? escape_markup(notification.body) : notification.body;
    std::vector<std::pair<std::string, std::string>> hints{{"desktop-entry", notification.app_id}};
    if (notification.image) {
        hints.emplace_back("image-path", file_uri(*notification.image));
    }
    // The "default" action is what a click on the body invokes; servers draw no button for it.
    int r = sd_bus_message_append(raw, "susssas", app_name.c_str(), std::uint32_t{0}, "",
                                  notification.title.c_str(), body.c_str(), 2, "default", "Open");
    if (r >= 0) {
        r = append_hints(raw, hints);
    }
    if (r >= 0) {
        r = sd_bus_message_append(raw, "i", std::int32_t{-1});
    }
    if (r < 0) {
        return std::unexpected(NotifyError::notify_failed);
    }
    h::Error error;
    sd_bus_message* reply_raw = nullptr;
    if (sd_bus_call(bus, raw, kCallLimitUs, error.get(), &reply_raw) < 0) {
        return std::unexpected(NotifyError::notify_failed);
    }
    const h::Message reply(reply_raw);
    std::uint32_t id = 0;
    if (sd_bus_message_read(reply_raw, "u", &id) < 0) {
        return std::unexpected(NotifyError::notify_failed);
    }
    return id;
}

std::optional<NotificationResponse> response_for(const Events& events, std::uint32_t id) {
    for (const auto& [action_id, key] : events.actions) {
        if (action_id == id && key == "default") {
            return NotificationResponse::clicked;
        }
    }
    for (const auto closed_id : events.closed) {
        if (closed_id == id) {
            return NotificationResponse::closed;
        }
    }
    if (events.owner_gone) {
        return NotificationResponse::closed;
    }
    return std::nullopt;
}

// Blocks until the bus has something to process or `wake` is written; false when `wake` was written or the
// wait failed.
bool wait_for_bus(sd_bus* bus, int wake) {
    const int events = sd_bus_get_events(bus);
    std::uint64_t timeout_us = 0;
    if (events < 0 || sd_bus_get_timeout(bus, &timeout_us) < 0) {
        return false;
    }
    std::array<pollfd, 2> fds{pollfd{sd_bus_get_fd(bus), static_cast<short>(events), 0},
                              pollfd{wake, POLLIN, 0}};
    int timeout_ms = -1;
    if (timeout_us != UINT64_MAX) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto now_us = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
        timeout_ms = timeout_us > now_us ? static_cast<int>((timeout_us - now_us + 999) / 1'000) : 0;
    }
    if (::poll(fds.data(), fds.size(), timeout_ms) < 0) {
        return errno == EINTR;
    }
    return (fds[1].revents & POLLIN) == 0;
}

// Until our notification is clicked or closed, its server leaves the bus (or the bus itself goes), or
// `stop` is requested.
NotificationResponse wait_for_response(sd_bus* bus, const Events& events, std::uint32_t id,
                                       const std::stop_token& stop) {
    const Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.open()) {
        return NotificationResponse::closed;
    }
    const std::stop_callback on_stop(stop, [fd = wake.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    });
    while (!stop.stop_requested()) {
        if (const auto response = response_for(events, id)) {
            return *response;
        }
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) {
            return NotificationResponse::closed;
        }
        if (processed == 0 && !wait_for_bus(bus, wake.get())) {
            return NotificationResponse::closed;
        }
    }
    return NotificationResponse::closed;
}

class SdBusNotifier final : public Notifier {
  public:
    SdBusNotifier(std::string app_name, std::optional<std::string> address)
        : app_name_(std::move(app_name)), address_(std::move(address)) {}

    std::expected<NotificationResponse, NotifyError> show(const Notification& notification,
                                                          std::stop_token stop) override {
        auto bus = connect(address_);
        if (!bus) {
            return std::unexpected(bus.error());
        }
        Events events;
        auto owner = service_owner(bus->get());
        if (!owner) {
            return std::unexpected(owner.error());
        }
        events.owner = std::move(*owner);
        // The slots go before the events they point at.
        const auto slots = watch(bus->get(), events);
        if (!slots) {
            return std::unexpected(slots.error());
        }
        const bool markup = reads_body_markup(bus->get(), events.owner);
        if (stop.stop_requested()) {
            return NotificationResponse::closed;
        }
        const auto id = send_notify(bus->get(), events.owner, app_name_, notification, markup);
        if (!id) {
            return std::unexpected(id.error());
        }
        return wait_for_response(bus->get(), events, *id, stop);
    }

  private:
    const std::string app_name_;
    const std::optional<std::string> address_;
};

}  // namespace

std::shared_ptr<Notifier> system_notifier(std::string app_name, std::optional<std::string> bus_address) {
    return std::make_shared<SdBusNotifier>(std::move(app_name), std::move(bus_address));
}

}  // namespace platform
