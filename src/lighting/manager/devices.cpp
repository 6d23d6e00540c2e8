/*
 * Opens, feeds, checks and closes the lighting devices for the manager. Activation opens devices
 * while the caller waits; later changes of sources and lost devices are handled on background
 * threads, which hand opened devices back through a channel. The service step drains that channel
 * on the manager thread and decides which devices join the list, so the list itself needs no lock.
 * Output compares each device's last sent colour and time with the new tick to limit traffic.
 * Closing everything joins the openers before the final drain, so no delivered device is left
 * behind.
 */
#include "lighting/manager/devices.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace lighting::manager {

namespace {

constexpr auto kThrottle = std::chrono::milliseconds(33);
constexpr auto kGoveeThrottle = std::chrono::milliseconds(100);
constexpr auto kChromaKeepAlive = std::chrono::seconds(1);
// Both thresholds must be exceeded, not just reached: a change of 2, or 8 for govee, is not sent.
constexpr int kThreshold = 2;
constexpr int kGoveeThreshold = 8;
constexpr auto kHealthEvery = std::chrono::seconds(5);

// The largest difference on one channel, not the sum: (10, 20, 30) against (12, 15, 30) gives 5.
int largest_change(Rgb a, Rgb b) {
    return std::max({std::abs(int{a.red} - int{b.red}), std::abs(int{a.green} - int{b.green}),
                     std::abs(int{a.blue} - int{b.blue})});
}

bool contains(std::span<const LightingSource> sources, LightingSource source) {
    return std::ranges::find(sources, source) != sources.end();
}

// A source whose opener throws yields no device, as one that finds none.
std::vector<DeviceEntry> open_source(const DeviceOpener& opener, LightingSource source) noexcept {
    // The function is noexcept and runs as a thread's body, where an escaping exception would end
    // the program.
    try {
        return opener(source);
    } catch (...) {
        return {};
    }
}

}  // namespace

DeviceOpener null_opener() {
    return [](LightingSource) { return std::vector<DeviceEntry>{}; };
}

std::vector<LightingSource> wanted_sources(std::span<const LightingSource> configured, Mode mode) {
    std::vector<LightingSource> wanted;
    for (const auto source : configured) {
        if (mode == Mode::default_theme && source == LightingSource::govee) {
            continue;
        }
        wanted.push_back(source);
    }
    return wanted;
}

std::vector<DeviceEntry> open_devices(const DeviceOpener& opener, std::span<const LightingSource> sources) {
    // One slot per source, sized before the threads start: each thread writes its own element, so
    // no lock is needed and no element moves.
    std::vector<std::vector<DeviceEntry>> per_source(sources.size());
    {
        // Aura's software does not tolerate other vendors' programs starting beside it, so it goes last.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i] != LightingSource::aura) {
                // The opener and the slots are captured by reference because the threads are
                // joined before either goes away; the source and index are copied because the loop
                // moves on.
                threads.emplace_back([&opener, &per_source, source = sources[i], i] {
                    per_source[i] = open_source(opener, source);
                });
            }
        }
    }  // all joined here
    // Joining the slots by index keeps the source order, whichever thread finished first.
    std::vector<DeviceEntry> entries;
    for (auto& opened : per_source) {
        std::ranges::move(opened, std::back_inserter(entries));
    }
    if (contains(sources, LightingSource::aura)) {
        std::ranges::move(open_source(opener, LightingSource::aura), std::back_inserter(entries));
    }
    return entries;
}

void close_devices(std::vector<DeviceEntry> entries) {
    std::vector<std::jthread> threads;
    threads.reserve(entries.size());
    for (auto& entry : entries) {
        // Each thread takes over one device and destroys it in its own body, so a slow close does
        // not hold up the others. The vector of jthreads joins them all on return.
        threads.emplace_back([device = std::move(entry.device)]() mutable { device.reset(); });
    }
}

bool should_send(const DeviceEntry& entry, Rgb color, Instant now) {
    if (!entry.last_sent) {
        return true;
    }
    // A send time later than now counts as zero elapsed, so the throttle holds instead of working
    // with a negative duration.
    const auto since = now > *entry.last_sent ? now - *entry.last_sent : Instant::duration::zero();
    if (entry.source == LightingSource::chroma && since >= kChromaKeepAlive) {
        return true;
    }
    const bool govee = entry.source == LightingSource::govee;
    // The comparison is with the last colour sent, not the last tick, so slow drift adds up until
    // it passes. From a sent red of 100, 102 is held back and 103 goes out; for govee 108 is held
    // back and 109 goes out.
    return since >= (govee ? kGoveeThrottle : kThrottle) &&
           largest_change(color, entry.last_color) > (govee ? kGoveeThreshold : kThreshold);
}

// Delegates so that one call creates the channel and its two ends can be moved into separate
// members.
DeviceStage::DeviceStage(DeviceOpener opener) : DeviceStage(std::move(opener), Channel<Batch>::make()) {}

DeviceStage::DeviceStage(DeviceOpener opener,
                         std::pair<Channel<Batch>::Sender, Channel<Batch>::Receiver> delivery)
    : opener_(std::move(opener)),
      delivery_tx_(std::move(delivery.first)),
      delivery_rx_(std::move(delivery.second)) {}

DeviceStage::~DeviceStage() {
    close_all();
}

void DeviceStage::activate(std::vector<LightingSource> wanted,
                           const std::optional<std::vector<std::string>>& govee_lights, Instant now) {
    // The list is replaced outright, so this is meant for an inactive stage. The caller waits
    // until every opener has returned.
    devices_ = open_devices(opener_, wanted);
    wanted_ = std::move(wanted);
    govee_lights_ = govee_lights;
    // With no remembered gains, the first output counts as a change and reaches every device.
    last_gains_.reset();
    last_health_ = now;
}

void DeviceStage::deactivate() {
    close_devices(std::exchange(devices_, {}));
    wanted_.clear();
    last_gains_.reset();
}

void DeviceStage::reconcile(std::vector<LightingSource> wanted,
                            const std::optional<std::vector<std::string>>& govee_lights) {
    // Only a change of the govee lights forces open govee devices out; other sources stay open as
    // long as they are wanted.
    const bool govee_changed = govee_lights != govee_lights_;
    if (wanted == wanted_ && !govee_changed) {
        return;
    }
    std::vector<DeviceEntry> kept;
    std::vector<DeviceEntry> dropped;
    for (auto& entry : devices_) {
        // A dropped govee device leaves its source without an entry, so the search below finds it
        // missing and opens it again.
        const bool unwanted =
            !contains(wanted, entry.source) || (govee_changed && entry.source == LightingSource::govee);
        (unwanted ? dropped : kept).push_back(std::move(entry));
    }
    devices_ = std::move(kept);
    std::vector<LightingSource> missing;
    for (const auto source : wanted) {
        // A source that yielded nothing earlier also counts as missing, so it is tried again
        // whenever the wanted sources or govee lights change.
        if (std::ranges::none_of(devices_, [source](const DeviceEntry& e) { return e.source == source; })) {
            missing.push_back(source);
        }
    }
    wanted_ = std::move(wanted);
    govee_lights_ = govee_lights;
    close_in_background(std::move(dropped));
    if (!missing.empty()) {
        open_in_background(std::move(missing));
    }
}

void DeviceStage::service(bool active, Instant now) {
    reap();
    std::vector<DeviceEntry> rejected;
    for (auto& batch : delivery_rx_.try_drain()) {
        // Judged against the list as it was before the batch, so two devices of one source delivered
        // together both join. No source yields devices in this build, so nothing arrives here yet.
        std::vector<LightingSource> open_before;
        open_before.reserve(devices_.size());
        for (const auto& entry : devices_) {
            open_before.push_back(entry.source);
        }
        for (auto& entry : batch) {
            // A source may have been opened twice or be unwanted by the time its batch arrives;
            // such devices are closed instead of joining the list.
            const bool joins =
                active && contains(wanted_, entry.source) && !contains(open_before, entry.source);
            (joins ? devices_ : rejected).push_back(std::move(entry));
        }
    }
    close_in_background(std::move(rejected));
    // While an opener runs, the check is put off without moving its time, so an overdue check
    // happens on the first pass after the openers finish.
    if (!active || opening_in_flight() || now - last_health_ < kHealthEvery) {
        return;
    }
    last_health_ = now;
    std::vector<DeviceEntry> lost;
    std::vector<LightingSource> reopen;
    std::erase_if(devices_, [&](DeviceEntry& entry) {
        if (!entry.device->lost()) {
            return false;
        }
        // Two lost devices of one source ask for a single reopening, since one opener call returns
        // all devices of that source.
        if (!contains(reopen, entry.source)) {
            reopen.push_back(entry.source);
        }
        lost.push_back(std::move(entry));
        return true;
    });
    close_in_background(std::move(lost));
    if (!reopen.empty()) {
        open_in_background(std::move(reopen));
    }
}

void DeviceStage::output(Rgb tick, Rgb steady, bool calibrating, const Gains& gains, Instant now) {
    // New gains change what a device shows even when the tick colour stays the same, so the
    // threshold must not hold the colour back.
    if (last_gains_ != gains) {
        resend_all();
        last_gains_ = gains;
    }
    for (auto& entry : devices_) {
        // Govee follows the tick only in calibration, where the colour being adjusted must appear;
        // otherwise it gets the steady colour.
        const Rgb color = entry.source == LightingSource::govee && !calibrating ? steady : tick;
        if (!should_send(entry, color, now)) {
            continue;
        }
        entry.device->show(color, gains.corrections, gains.only);
        entry.last_sent = now;
        entry.last_color = color;
    }
}

void DeviceStage::resend_all() {
    for (auto& entry : devices_) {
        // An entry without a send time passes should_send at once, bypassing both the throttle and
        // the threshold.
        entry.last_sent.reset();
    }
}

// May run twice, as when the destructor follows an explicit shutdown; the second call finds empty
// lists.
void DeviceStage::close_all() {
    close_devices(std::exchange(devices_, {}));
    // The openers deliver before they end; joining them first leaves nothing to arrive after the drain.
    openers_.clear();
    std::vector<DeviceEntry> queued;
    for (auto& batch : delivery_rx_.try_drain()) {
        std::ranges::move(batch, std::back_inserter(queued));
    }
    close_devices(std::move(queued));
    // Destroying the entries joins their threads, so this waits for closes still running in the
    // background.
    closers_.clear();
    wanted_.clear();
}

bool DeviceStage::opening_in_flight() const {
    // The flag is set after the work ends, so once it reads true the opener has already made its
    // delivery attempt.
    return std::ranges::any_of(openers_, [](const Background& b) { return !b.done->load(); });
}

void DeviceStage::open_in_background(std::vector<LightingSource> sources) {
    // The thread gets its own copies of the opener and the sender and does not touch the stage's
    // members.
    run_owned(openers_, [opener = opener_, tx = delivery_tx_, sources = std::move(sources)]() mutable {
        // A failed send destroys the batch here, which closes its devices.
        (void)tx.send(open_devices(opener, sources));
    });
}

void DeviceStage::close_in_background(std::vector<DeviceEntry> entries) {
    if (entries.empty()) {
        return;
    }
    // The manager thread does not wait here; the background thread waits for the closes.
    run_owned(closers_, [entries = std::move(entries)]() mutable { close_devices(std::move(entries)); });
}

void DeviceStage::run_owned(std::vector<Background>& owner, std::move_only_function<void()> work) {
    // The flag is shared by the thread and its entry, so it stays in place when the owner vector
    // grows and moves its entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    owner.push_back(Background{std::jthread([work = std::move(work), done]() mutable {
                                   work();
                                   done->store(true);
                               }),
                               done});
}

void DeviceStage::reap() {
    // Only finished threads are removed, because destroying a running one would block the manager
    // thread until its work ended.
    const auto finished = [](const Background& b) { return b.done->load(); };
    std::erase_if(openers_, finished);  // a finished jthread joins at once
    std::erase_if(closers_, finished);
}

}  // namespace lighting::manager
