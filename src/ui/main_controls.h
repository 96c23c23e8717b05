#pragma once

// The main window's controls, built from the twips layout. The window keeps
// the pointers; Qt's parent chain owns the widgets.

#include <QtGlobal>
#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace marlix::ui {

class ClickableLabel;

struct MainControls {
    QWidget* client = nullptr;

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> optPrompt{};
    QCheckBox* chkPause = nullptr;
    QCheckBox* chkUnique = nullptr;
    ClickableLabel* lblHidden = nullptr;
    ClickableLabel* lblHidden2 = nullptr;

    QLabel* lblModel = nullptr;
    QLabel* lblSerial = nullptr;
    QLabel* lblRev = nullptr;
    QLabel* LblOpt1 = nullptr;

    QLabel* lblPrompt = nullptr;
    QPushButton* cmdBegin = nullptr;
    QPushButton* cmdView = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* lblLoops = nullptr;

    std::array<QLabel*, 8> imgResults{};
    std::array<ClickableLabel*, 8> lblResults{};
    QLabel* lblStatus = nullptr;

    // Below Line3: shown only in the advanced view.
    QFrame* Line3 = nullptr;
    QGroupBox* fraLooping = nullptr;
    QCheckBox* chkLooping = nullptr;
    QLineEdit* txtLoops = nullptr;
    QLineEdit* txtDelay = nullptr;
    QLineEdit* txtInitDelay = nullptr;
    QCheckBox* chkSweep = nullptr;
    QCheckBox* chkShowSpecs = nullptr;
};

// Creates every control on client at its place for the given logical DPI.
void BuildMainControls(QWidget* client, qreal logicalDpi, MainControls& controls);

}  // namespace marlix::ui
