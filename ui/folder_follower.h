// The list following its folder: the watch's events and the learner's
// return to the program start listings away from the event loop, and each
// listing's names come into the list as rows inserted and removed, a batch
// at a time, so that the window answers throughout.
//
// A listing is a background read of its own: it holds no click, shows no
// busy pointer and says nothing. One is pending at most; a listing held by
// a share that answers late, or never, holds only the next one.
#pragma once

#include "drill/file_list.h"
#include "drill/folder_changes.h"
#include "drill/folder_watch.h"
#include "drill/following.h"
#include "ui/background_reads.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class FileListBox;
class FileNameModel;
class QSocketNotifier;

class FolderFollower final : public QObject, private drill::Following::Host {
    Q_OBJECT

public:
    // The longest a batch of rows holds the event loop, roughly.
    static constexpr std::chrono::milliseconds kBatch{20};

    // watch may be none.
    FolderFollower(FileListBox* list, drill::HeldFolder folder, std::unique_ptr<drill::FolderWatch> watch,
                   std::shared_ptr<const drill::FileNameOrder> order, QObject* parent = nullptr);
    ~FolderFollower() override;

    // Sets the watch and lists the folder; the list already holds the
    // start's names.
    void start();

    // Test hooks: whether a listing is pending or its rows are still coming
    // in, and how many listings have been started.
    bool busy() const;
    int listings() const { return listings_; }

Q_SIGNALS:
    // A listing's rows are all in.
    void followed();

private:
    // drill::Following::Host
    void list(drill::Following::Listing listing) override;
    void wakeIn(drill::Following::Clock::duration after) override;

    void watchSaid();
    void listedNames(std::vector<std::string> names, drill::Following::Listed listed, drill::FollowedFolder followed,
                     bool failed);
    void applyBatch();

    FileListBox* list_;
    drill::HeldFolder folder_;
    std::shared_ptr<drill::FolderWatch> watch_;
    std::shared_ptr<const drill::FileNameOrder> order_;
    // Where the folder is looked for when it has been replaced, and which
    // folder the watch is on.
    drill::FollowedFolder followed_;
    drill::Following following_;
    // Each listing a quiet read: no busy pointer, no click held, and a
    // listing that a share holds never holds the window.
    BackgroundReads reads_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer wakeTimer_;
    std::deque<drill::RowChange> changes_;
    drill::Following::Listed lastListed_;
    int listings_ = 0;
};
