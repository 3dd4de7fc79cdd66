/*
 * Switches the language of Qt's standard dialog buttons and reads the result from a real message
 * box.
 */
#include "appcore/core/QtDialogTexts.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Builds a new box on each call, so the text comes from the language installed at that moment.
QString yesButtonText()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

} // namespace

// A fresh install stores no language: Qt's buttons are French all the same.
TEST(QtDialogTexts, FrenchByDefaultAndReplacedByTheChosenLanguage)
{
    ASSERT_TRUE(installQtDialogTexts(QString()));
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Oui"));
    EXPECT_FALSE(installQtDialogTexts(QStringLiteral("en")));
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Yes"));
    EXPECT_TRUE(installQtDialogTexts(QStringLiteral("FR")));
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Oui"));
    // Leaves the English texts for later tests in the process.
    installQtDialogTexts(QStringLiteral("en"));
}
