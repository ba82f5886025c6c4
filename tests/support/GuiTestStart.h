#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qff::test {

// What every GUI test program sets up before its application object: the offscreen
// platform when there is no display, and private runtime, configuration, settings and
// temporary folders in test mode, so that parallel test programs never share a
// workspace, a lock or settings with each other or with the user.
class GuiTestStart {
  public:
    GuiTestStart();
    GuiTestStart(const GuiTestStart&) = delete;
    GuiTestStart& operator=(const GuiTestStart&) = delete;

    // False when the private folder could not be made; the program then returns 2.
    bool Ready() const { return scratch_.isValid(); }
    // The private folder: runtime/, config/ and tmp/ are in it.
    QString Scratch() const { return scratch_.path(); }

  private:
    QTemporaryDir scratch_;
};

}  // namespace qff::test
