// org.freedesktop.Notifications over sd-bus. Each notification gets a private connection on its own thread.
// Every call on it is asynchronous and every wait (the service's owner, its capabilities, Notify, the user)
// also watches the stop, so neither a bus nor a notification server that never answers holds the thread
// past a stop request.
// Signals count only when they come from the unique name that owned the service when the notification was
// sent, and only for the id it returned: any other client on the session bus can emit an ActionInvoked,
// and must not open links by doing so. Servers without a default action (xfce4-notifyd, for one) only
// close the notification on a click; the wait then ends as closed.
#include "platform/notifier.h"

#include <cstdint>
#include <vector>

#include "platform/linux/sd_bus_connect.h"
#include "platform/linux/sd_bus_handles.h"
#include "platform/linux/stoppable_bus.h"

namespace platform {

namespace {

namespace h = sd_bus_handles;
using h::BusWait;

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Bounds the Notify call, so a server that never answers cannot hold the thread until a stop.
constexpr std::uint64_t kNotifyLimitUs = 10'000'000;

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

// Starts the connection without waiting for the bus: its handshake goes on inside StoppableBus's waits.
std::expected<h::UnflushedBus, NotifyError> connect(const std::optional<std::string>& address) {
    auto bus = h::connect_client<h::UnflushedBus>(address);
    if (!bus) {
        return std::unexpected(NotifyError::no_bus);
    }
    return bus;
}

h::Message method_call(sd_bus* bus, const char* destination, const char* path, const char* interface,
                       const char* member) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, destination, path, interface, member) < 0) {
        return {};
    }
    return h::Message(raw);
}

std::expected<std::string, BusWait> service_owner(h::StoppableBus& bus) {
    const auto call = method_call(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetNameOwner");
    if (!call || sd_bus_message_append(call.get(), "s", kService) < 0) {
        return std::unexpected(BusWait::failed);
    }
    const auto reply = bus.call(call.get());
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const char* owner = nullptr;
    if (sd_bus_message_read(reply->get(), "s", &owner) < 0) {
        return std::unexpected(BusWait::failed);
    }
    return std::string(owner);
}

// Matches asked for before Notify: the server may signal about the new id before its reply arrives. The
// bus takes a connection's messages in order, so they are in place before Notify reaches the server; one
// the bus refuses closes the connection, which ends the wait.
std::expected<std::vector<h::Slot>, NotifyError> watch(sd_bus* bus, Events& events) {
    std::vector<h::Slot> slots;
    const auto add = [&](const char* sender, const char* path, const char* iface, const char* member,
                         sd_bus_message_handler_t handler) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal_async(bus, &slot, sender, path, iface, member, handler, nullptr, &events) <
            0) {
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
    if (sd_bus_add_match_async(bus, &slot, rule.c_str(), on_owner_changed, nullptr, &events) < 0) {
        return std::unexpected(NotifyError::notify_failed);
    }
    slots.emplace_back(slot);
    return slots;
}

// Whether the server reads markup in bodies; a failed query counts as no.
std::expected<bool, BusWait> reads_body_markup(h::StoppableBus& bus, const std::string& owner) {
    const auto call = method_call(bus.get(), owner.c_str(), kObjectPath, kInterface, "GetCapabilities");
    if (!call) {
        return false;
    }
    const auto reply = bus.call(call.get());
    if (!reply && reply.error() == BusWait::stopped) {
        return std::unexpected(BusWait::stopped);
    }
    if (!reply) {
        return false;
    }
    char** capabilities = nullptr;
    if (sd_bus_message_read_strv(reply->get(), &capabilities) < 0 || capabilities == nullptr) {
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

std::expected<std::uint32_t, BusWait> send_notify(h::StoppableBus& bus, const std::string& owner,
                                                  const std::string& app_name,
                                                  const Notification& notification, bool markup) {
    const auto call = method_call(bus.get(), owner.c_str(), kObjectPath, kInterface, "Notify");
    if (!call) {
        return std::unexpected(BusWait::failed);
    }
    sd_bus_message* raw = call.get();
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
        return std::unexpected(BusWait::failed);
    }
    const auto reply = bus.call(raw, kNotifyLimitUs);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    std::uint32_t id = 0;
    if (sd_bus_message_read(reply->get(), "u", &id) < 0) {
        return std::unexpected(BusWait::failed);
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

// A step that did not go on: after a stop the notification counts as closed, as the header promises;
// otherwise the step's error.
std::expected<NotificationResponse, NotifyError> halted(BusWait why, NotifyError error) {
    if (why == BusWait::stopped) {
        return NotificationResponse::closed;
    }
    return std::unexpected(error);
}

class SdBusNotifier final : public Notifier {
  public:
    SdBusNotifier(std::string app_name, std::optional<std::string> address)
        : app_name_(std::move(app_name)), address_(std::move(address)) {}

    std::expected<NotificationResponse, NotifyError> show(const Notification& notification,
                                                          std::stop_token stop) override {
        auto connection = connect(address_);
        if (!connection) {
            return std::unexpected(connection.error());
        }
        h::StoppableBus bus(std::move(*connection), std::move(stop));
        if (!bus.usable()) {
            return std::unexpected(NotifyError::no_bus);
        }
        Events events;
        auto owner = service_owner(bus);
        if (!owner) {
            return halted(owner.error(), NotifyError::no_server);
        }
        events.owner = std::move(*owner);
        // The slots go before the events they point at.
        const auto slots = watch(bus.get(), events);
        if (!slots) {
            return std::unexpected(slots.error());
        }
        const auto markup = reads_body_markup(bus, events.owner);
        if (!markup) {
            return halted(markup.error(), NotifyError::notify_failed);
        }
        // Nothing is shown once the stop has come.
        if (bus.stop_requested()) {
            return NotificationResponse::closed;
        }
        const auto id = send_notify(bus, events.owner, app_name_, notification, *markup);
        if (!id) {
            return halted(id.error(), NotifyError::notify_failed);
        }
        // Until our notification is clicked or closed, its server leaves the bus, the bus itself goes (as
        // closed), or the stop.
        std::optional<NotificationResponse> response;
        const auto answered = bus.until([&] {
            response = response_for(events, *id);
            return response.has_value();
        });
        return answered ? *response : NotificationResponse::closed;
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
