#include "ui/folder_follower.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <chrono>
#include <utility>

FolderFollower::FolderFollower(drill::Listings& listings, drill::HeldFolder folder,
                               std::unique_ptr<drill::FolderWatch> watch,
                               std::shared_ptr<const drill::FileNameOrder> order, QObject* parent)
    : QObject(parent),
      // A listing's finish throws nothing for the error box: it says nothing.
      reads_([](const std::function<void()>& step) { step(); })
{
    reads_.makeQuiet();
    wakeTimer_.setSingleShot(true);
    connect(&wakeTimer_, &QTimer::timeout, this, [&listings] { listings.wake(); });
    const std::shared_ptr<drill::FolderWatch> shared = std::move(watch);
    if (shared && shared->descriptor() >= 0) {
        notifier_ = new QSocketNotifier(shared->descriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [&listings] { listings.watchSaid(); });
    }
    // Back from another program; not a box of the program's own closing,
    // which leaves the application active throughout.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [&listings](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            listings.cameBack();
    });
    listings.follow({.folder = std::move(folder),
                     .watch = shared,
                     .order = std::move(order),
                     .reads = &reads_,
                     .wakeIn = [this](drill::Listings::Clock::duration after) {
                         wakeTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(after));
                     }});
}

FolderFollower::~FolderFollower() = default;
