#include "framework/tray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>

#include "framework/qt_icon.h"
#include "framework/tray_host.h"

namespace framework {
namespace {

class QtTray final : public Tray {
  public:
    explicit QtTray(TrayOptions options) : options_(std::move(options)) {
        for (const auto& item : options_.menu) {
            QAction* action = menu_.addAction(QString::fromStdString(item.text));
            action->setData(QString::fromStdString(item.id));
            QObject::connect(action, &QAction::triggered, &menu_, [this, id = item.id] {
                if (options_.on_menu) {
                    options_.on_menu(id);
                }
            });
        }
        icon_.setContextMenu(&menu_);
        if (options_.icon) {
            icon_.setIcon(qt_icon(*options_.icon));
        }
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_,
                         [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
        set_tooltip(options_.tooltip);
        icon_.show();
    }

    void set_tooltip(const std::string& text) override {
        tooltip_ = text;
        QString shown = QString::fromStdString(text);
        // Qt renders tooltip text that looks like markup as rich text; outside names must show as typed.
        if (Qt::mightBeRichText(shown)) {
            shown = shown.toHtmlEscaped();
        }
        icon_.setToolTip(shown);
    }

    [[nodiscard]] std::string tooltip() const override { return tooltip_; }

  private:
    // Qt reports a completed left click (the release) as Trigger; the context menu opens by itself on the
    // secondary button.
    void activated(QSystemTrayIcon::ActivationReason reason) {
        if (!options_.on_icon) {
            return;
        }
        TrayIconEvent event;
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                break;
            case QSystemTrayIcon::DoubleClick:
                event.kind = TrayIconEvent::Kind::double_click;
                break;
            case QSystemTrayIcon::Context:
                event.button = TrayIconEvent::Button::right;
                break;
            case QSystemTrayIcon::MiddleClick:
                event.button = TrayIconEvent::Button::middle;
                break;
            case QSystemTrayIcon::Unknown:
                return;
        }
        options_.on_icon(event);
    }

    TrayOptions options_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    std::string tooltip_;
};

// The tray as the app holds it from the start: the icon itself comes once the desktop's tray host has
// answered, and takes the tooltip set meanwhile. One that never comes is as when no host runs.
class HostedTray final : public Tray {
  public:
    explicit HostedTray(TrayOptions options)
        : options_(std::move(options)),
          tooltip_(options_.tooltip),
          host_(std::make_unique<TrayHostWait>([this] { make_icon(); })) {}

    void set_tooltip(const std::string& text) override {
        tooltip_ = text;
        if (icon_) {
            icon_->set_tooltip(text);
        }
    }

    [[nodiscard]] std::string tooltip() const override { return tooltip_; }

  private:
    void make_icon() {
        if (icon_) {
            return;
        }
        options_.tooltip = tooltip_;
        icon_ = std::make_unique<QtTray>(std::move(options_));
    }

    TrayOptions options_;
    std::string tooltip_;
    std::unique_ptr<QtTray> icon_;
    // Last: destroyed first, so no answer arrives for a tray that is going.
    std::unique_ptr<TrayHostWait> host_;
};

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> make_qt_tray(TrayOptions options) {
    return std::make_unique<HostedTray>(std::move(options));
}

}  // namespace framework
