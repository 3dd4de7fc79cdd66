#pragma once

#include "appcore/net/HttpsClient.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zelmo::sqladmin
{

// "Créer un ticket Mantis": a subject, a description, a severity, a
// priority, a private flag and one attached file, sent to the bug tracker.
class TFMantis : public QDialog
{
    Q_OBJECT
public:
    TFMantis(QWidget *owner, QString url, QString token, QString project, net::HttpsOptions options = {});

    // "Créer le ticket": errors are shown and leave the window as it was.
    void BCreateClick();

    QLineEdit *ESujet() const { return m_subject; }
    QPlainTextEdit *EDescriptif() const { return m_description; }
    QComboBox *cbSeverity() const { return m_severity; }
    QComboBox *cbPriority() const { return m_priority; }
    QLineEdit *EPieceJointe1() const { return m_attachment; }
    QCheckBox *ckPrivate() const { return m_private; }
    QPushButton *BCreate() const { return m_create; }

private:
    void create();

    QString m_url;
    QString m_token;
    QString m_project;
    net::HttpsOptions m_options;
    QLineEdit *m_subject;
    QPlainTextEdit *m_description;
    QComboBox *m_severity;
    QComboBox *m_priority;
    QLineEdit *m_attachment;
    QCheckBox *m_private;
    QPushButton *m_create;
};

} // namespace zelmo::sqladmin
