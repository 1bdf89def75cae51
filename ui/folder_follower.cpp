#include "ui/folder_follower.h"

#include "ui/controls.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <utility>

namespace {

// A change of many rows goes in as pieces of this many.
constexpr std::size_t kPieceRows = 1000;

} // namespace

FolderFollower::FolderFollower(FileListBox* list, drill::HeldFolder folder, std::unique_ptr<drill::FolderWatch> watch,
                               std::shared_ptr<const drill::FileNameOrder> order, QObject* parent)
    : QObject(parent), list_(list), folder_(std::move(folder)), watch_(std::move(watch)), order_(std::move(order)),
      following_(*this),
      // A listing's finish throws nothing for the error box: it says nothing.
      reads_([](const std::function<void()>& step) { step(); })
{
    reads_.makeQuiet();
    wakeTimer_.setSingleShot(true);
    connect(&wakeTimer_, &QTimer::timeout, this, [this] { following_.wake(drill::Following::Clock::now()); });
    if (watch_ && watch_->descriptor() >= 0) {
        notifier_ = new QSocketNotifier(watch_->descriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &FolderFollower::watchSaid);
    }
    // Back from another program; not a box of the program's own closing,
    // which leaves the application active throughout.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            following_.cameBack();
    });
}

FolderFollower::~FolderFollower() = default;

void FolderFollower::start()
{
    following_.start();
}

bool FolderFollower::busy() const
{
    return following_.pending() || !changes_.empty();
}

void FolderFollower::watchSaid()
{
    following_.news(watch_->take(), drill::Following::Clock::now());
}

void FolderFollower::wakeIn(drill::Following::Clock::duration after)
{
    wakeTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(after));
}

void FolderFollower::list(drill::Following::Listing listing)
{
    ++listings_;
    struct Listed {
        std::vector<std::string> names;
        drill::Following::Listed listed;
        drill::FollowedFolder followed;
    };
    auto result = std::make_shared<Listed>(Listed{{}, {}, followed_});
    reads_.start(
        [result, folder = folder_, watch = watch_, order = order_, listing] {
            result->listed = drill::listFollowed(listing, folder, result->followed, watch.get(), *order, result->names);
        },
        [this, result](std::exception_ptr failure) {
            // Always a step of its own, also for a listing done within its
            // start. Out of memory, say: the list stays as it is until the
            // next change.
            QMetaObject::invokeMethod(
                this,
                [this, result, failed = failure != nullptr] {
                    listedNames(std::move(result->names), result->listed, std::move(result->followed), failed);
                },
                Qt::QueuedConnection);
        });
}

void FolderFollower::listedNames(std::vector<std::string> names, drill::Following::Listed listed,
                                 drill::FollowedFolder followed, bool failed)
{
    if (!failed)
        followed_ = std::move(followed);
    // A folder gone from its path has listed nothing, and its names go.
    auto* model = qobject_cast<FileNameModel*>(list_->model());
    if (model != nullptr && !failed) {
        std::vector<drill::RowChange> changes = drill::rowChanges(model->names(), names);
        changes_.assign(std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
    }
    lastListed_ = listed;
    applyBatch();
}

void FolderFollower::applyBatch()
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<drill::RowChange> batch;
    std::size_t rows = 0;
    // Pieces until the batch has taken its time; a layout of the list
    // comes with every batch, so each takes a fair number of rows.
    while (!changes_.empty() && rows < kPieceRows) {
        drill::RowChange& change = changes_.front();
        const std::size_t room = kPieceRows - rows;
        if (change.kind == drill::RowChange::Kind::Insert && change.names.size() > room) {
            std::vector<std::string> piece(
                std::make_move_iterator(change.names.begin()),
                std::make_move_iterator(change.names.begin() + static_cast<std::ptrdiff_t>(room)));
            change.names.erase(change.names.begin(), change.names.begin() + static_cast<std::ptrdiff_t>(room));
            batch.push_back({drill::RowChange::Kind::Insert, change.row, 0, std::move(piece)});
            change.row += room;
            rows += room;
        } else if (change.kind == drill::RowChange::Kind::Remove && change.count > room) {
            batch.push_back({drill::RowChange::Kind::Remove, change.row, room, {}});
            change.count -= room;
            rows += room;
        } else {
            rows += change.kind == drill::RowChange::Kind::Insert ? change.names.size() : change.count;
            batch.push_back(std::move(change));
            changes_.pop_front();
        }
        if (std::chrono::steady_clock::now() - start > kBatch)
            break;
    }
    list_->changeRows(std::move(batch));
    if (!changes_.empty()) {
        QTimer::singleShot(0, this, &FolderFollower::applyBatch);
        return;
    }
    following_.listed(lastListed_, drill::Following::Clock::now());
    Q_EMIT followed();
}
