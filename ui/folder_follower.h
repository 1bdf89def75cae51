// The window's side of following its folder (drill::Listings::follow): a
// socket notifier on the watch, the wake-ups that the drill's following
// asks for, the learner's return to the program, and the reads that its
// listings run on. When to list the folder, and what a listing changes in
// the list, are the drill's.
#pragma once

#include "drill/file_list.h"
#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "drill/listings.h"
#include "ui/background_reads.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;

class FolderFollower final : public QObject {
    Q_OBJECT

public:
    // Follows the folder with listings; watch may be none.
    FolderFollower(drill::Listings& listings, drill::HeldFolder folder, std::unique_ptr<drill::FolderWatch> watch,
                   std::shared_ptr<const drill::FileNameOrder> order, QObject* parent = nullptr);
    ~FolderFollower() override;

private:
    // Each listing a quiet read: no busy pointer, no click held, and a
    // listing that a share holds never holds the window.
    BackgroundReads reads_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer wakeTimer_;
};
