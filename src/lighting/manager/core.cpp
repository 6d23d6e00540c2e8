/*
 * Decides what the lights show and drives the device stage with it. Messages only record a
 * preview, a calibration view, a selection or fresh settings; iterate later turns that state into
 * one choice, applies it, ticks the colour and publishes the result. The active state carries the
 * theme, the effect start, the fade and the last colour from one pass to the next, and its absence
 * means no devices are in use. The choice reads the game theme cache, so the cache has to be
 * resolved before it.
 */
#include "lighting/manager/core.h"

#include <algorithm>
#include <type_traits>

#include "lighting/color.h"

namespace lighting::manager {

namespace {

// The first colour of the theme that parses, brightness applied: what a govee light shows outside
// calibration, since it cannot follow an animation.
Rgb steady_color(const Theme& theme) {
    Rgb first;
    for (const auto& text : theme.colors) {
        if (const auto parsed = parse_hex_color(text)) {
            first = *parsed;
            break;
        }
    }
    // Brightness is a percentage, so 50 gives a gain of 0.5. When no colour parses, the gain is
    // applied to a default Rgb.
    return apply_gain(first, static_cast<float>(theme.brightness) / 100.0F);
}

bool animated(const Theme& theme) {
    switch (theme.effect) {
        case Effect::breathing:
        case Effect::sync:
            return true;
        case Effect::cycle:
            // With a single colour there is nothing to cycle through, so the idle wait is enough.
            return theme.colors.size() >= 2;
        case Effect::static_color:
        case Effect::gradient:
        case Effect::wallpaper:
            return false;
    }
    return false;
}

}  // namespace

std::string_view mode_name(Mode mode) {
    switch (mode) {
        case Mode::calibrate:
            return "calibrate";
        case Mode::preview:
            return "preview";
        case Mode::game:
            return "game";
        case Mode::default_theme:
            return "default";
    }
    return "default";
}

ManagerCore::ManagerCore(ManagerEnv& env, DeviceOpener opener, std::shared_ptr<StatusCell> status,
                         Instant now)
    : env_(env), status_(std::move(status)), devices_(std::move(opener)) {
    reload(now);
}

std::chrono::milliseconds ManagerCore::wait_time() const {
    if (!active_) {
        return kIdleWait;
    }
    // The fade counts as well, because a static theme still moves while it fades in from the
    // previous colour.
    return active_->fade || animated(active_->theme) ? kAnimationWait : kIdleWait;
}

void ManagerCore::on_message(LightingMsg message, Instant now) {
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Reload>) {
                reload(now);
            } else if constexpr (std::is_same_v<M, Preview>) {
                // A later preview replaces the earlier one and restarts its lifetime.
                preview_ = Held<Theme>{std::move(m.theme), now};
            } else if constexpr (std::is_same_v<M, Calibrate>) {
                if (m.view) {
                    calibration_ = Held<CalibrationView>{std::move(*m.view), now};
                } else {
                    calibration_.reset();
                }
            } else if constexpr (std::is_same_v<M, Select>) {
                // The cache is not touched here; iterate compares its app id with the selection
                // and resolves the new game.
                selection_ = m.app_id;
            }
            // Shutdown never reaches the core: the thread answers it.
        },
        message);
}

void ManagerCore::iterate(Instant now) {
    // Uses the active state left by the previous pass, so devices delivered after a deactivation
    // are turned away.
    devices_.service(active_.has_value(), now);
    // The cast drops fractions: 4.9 s counts as 4 and does not reload, 5.0 s counts as 5 and does.
    if (std::chrono::duration_cast<std::chrono::seconds>(now - loaded_at_).count() > 4) {
        // Catches settings changed by other means; the game theme cache stays.
        config_ = env_.reload_settings();
        loaded_at_ = now;
    }
    if (preview_ && now - preview_->since >= kPreviewLife) {
        preview_.reset();
    }
    if (calibration_ && now - calibration_->since >= kCalibrationLife) {
        calibration_.reset();
    }
    // Runs even while lighting is not enabled, so a palette is ready when it is.
    if (config_.trigger_big_screen && selection_ &&
        (cache_.kind == CacheKind::unset || cache_.app_id != *selection_)) {
        resolve_game_theme(*selection_);
    }
    // Applying comes before the tick so that a newly activated theme gets its first colour in the
    // same pass.
    apply(choose(), now);
    if (active_) {
        tick(now);
    }
    publish();
}

void ManagerCore::shutdown() {
    devices_.close_all();
    active_.reset();
}

void ManagerCore::reload(Instant now) {
    config_ = env_.reload_settings();
    loaded_at_ = now;
    // Back to unset, so the next pass resolves the selected game again. This is how a finished
    // palette is picked up after the task's Reload. The tried ids are kept.
    cache_ = GameCache{};
}

void ManagerCore::resolve_game_theme(std::uint32_t app_id) {
    // Recorded as none first, so every early return below leaves an answer for this game and
    // iterate does not look it up again on each pass.
    cache_ = GameCache{CacheKind::none, app_id, {}};
    if (auto theme = env_.load_app_theme(app_id)) {
        cache_.kind = CacheKind::theme;
        cache_.theme = std::move(*theme);
        return;
    }
    if (auto palette = env_.cached_auto_palette(app_id)) {
        Theme theme;
        theme.effect = Effect::static_color;
        theme.brightness = 100;
        // At most the first three colours are used: a palette of five gives three, a palette of
        // two gives two.
        const auto count = std::min<std::size_t>(palette->size(), 3);
        theme.colors.assign(palette->begin(), palette->begin() + static_cast<std::ptrdiff_t>(count));
        if (theme_is_valid(theme)) {
            cache_.kind = CacheKind::theme;
            cache_.theme = std::move(theme);
        }
        return;
    }
    // A Reload may clear the cache while the task still runs; the id in the set restores the
    // pending state without starting a second task.
    if (pending_->contains(app_id)) {
        cache_.kind = CacheKind::pending;
        return;
    }
    // One attempt per game for as long as the thread runs.
    if (!tried_.insert(app_id).second) {
        return;
    }
    // The id goes in before the task starts, since the task removes it; in the other order a quick
    // task could remove it too early and leave it pending.
    pending_->insert(app_id);
    env_.spawn_palette_task(app_id, pending_);
    cache_.kind = CacheKind::pending;
}

// Calibration outranks preview, preview outranks the selected game, and the game outranks the
// default theme. A game without a theme of its own borrows the default theme but keeps game mode.
std::optional<ManagerCore::Choice> ManagerCore::choose() const {
    std::optional<Choice> chosen;
    if (calibration_) {
        Theme theme{Effect::static_color, {calibration_->value.color}, 100, std::nullopt};
        if (theme_is_valid(theme)) {
            return Choice{Mode::calibrate, std::nullopt, std::move(theme)};
        }
        // A colour that does not parse shows nothing, not the preview or the game behind it.
    } else if (preview_) {
        return Choice{Mode::preview, std::nullopt, preview_->value};
    } else if (config_.enabled && config_.trigger_big_screen && selection_) {
        const bool own = cache_.kind == CacheKind::theme && cache_.app_id == *selection_;
        if (own || config_.default_theme) {
            chosen = Choice{Mode::game, selection_, own ? cache_.theme : *config_.default_theme};
        }
    } else if (config_.enabled && config_.default_theme) {
        chosen = Choice{Mode::default_theme, std::nullopt, *config_.default_theme};
    }
    // While the selected game's palette is being made, whatever is shown stays, under that game.
    if (cache_.kind == CacheKind::pending && active_ && config_.trigger_big_screen && selection_ &&
        cache_.app_id == *selection_) {
        return Choice{Mode::game, selection_, active_->theme};
    }
    return chosen;
}

void ManagerCore::apply(std::optional<Choice> choice, Instant now) {
    if (!choice) {
        if (active_) {
            devices_.deactivate();
            active_.reset();
        }
        return;
    }
    const auto wanted = wanted_sources(config_.sources, choice->mode);
    if (!active_) {
        devices_.activate(wanted, config_.govee_lights, now);
        active_ =
            Active{choice->mode, choice->app_id, std::move(choice->theme), now, std::nullopt, std::nullopt};
        return;
    }
    active_->mode = choice->mode;
    active_->app_id = choice->app_id;
    // The effect restarts only when the theme differs; a change of mode or game with an equal
    // theme lets the animation run on.
    if (choice->theme != active_->theme) {
        active_->theme = std::move(choice->theme);
        active_->effect_start = now;
        active_->fade.reset();
        // The fade starts from the last colour ticked. Without one there is no starting point, and
        // the new theme shows at once.
        if (active_->color) {
            active_->fade = Fade{*active_->color, now};
        }
    }
    // Called on every pass, so changed sources or govee lights in the settings take effect without
    // a new activation.
    devices_.reconcile(wanted, config_.govee_lights);
}

void ManagerCore::tick(Instant now) {
    const auto ticked = tick_color(active_->theme, active_->effect_start, active_->fade, now);
    if (ticked.fade_finished) {
        active_->fade.reset();
        // The last steps of a fade can be too small to pass the send threshold. Clearing the send
        // times before the output below makes every device receive the final colour.
        devices_.resend_all();
    }
    active_->color = ticked.color;
    devices_.output(ticked.color, steady_color(active_->theme), active_->mode == Mode::calibrate,
                    gains_in_force(), now);
}

Gains ManagerCore::gains_in_force() const {
    // While calibrating, the corrections being edited replace the saved ones, and only the lights
    // named by the view are used.
    if (active_ && active_->mode == Mode::calibrate && calibration_) {
        return Gains{calibration_->value.corrections, calibration_->value.only};
    }
    return Gains{config_.calibration, std::nullopt};
}

void ManagerCore::publish() {
    LightingStatus status;
    if (active_) {
        status.active = std::string(mode_name(active_->mode));
        status.app_id = active_->mode == Mode::game ? active_->app_id : std::nullopt;
        status.theme = active_->theme;
        if (active_->color) {
            status.color = format_hex_color(*active_->color);
        }
        for (const auto& entry : devices_.devices()) {
            status.sources.push_back(entry.source);
            if (auto reason = entry.device->problem()) {
                status.problems.push_back(Problem{std::move(*reason), entry.source});
            }
        }
    }
    // Published when inactive too, so an empty status replaces the one from the last active pass.
    status_->publish(std::move(status));
}

}  // namespace lighting::manager
