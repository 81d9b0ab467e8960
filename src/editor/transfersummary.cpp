#include "editor/transfersummary.h"

#include "store/tasklayout.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace velmora {

namespace {

const QChar kNewline(u'\n');

// The context of the summary's translations.
class TransferSummary {
    Q_DECLARE_TR_FUNCTIONS(TransferSummary)
};

// One line each for the first kSummaryNames, then one for how many more there are.
QString nameLines(const QStringList& lines) {
    QString text;
    const qsizetype shown = std::min<qsizetype>(lines.size(), kSummaryNames);
    for (qsizetype i = 0; i < shown; ++i) text += kNewline + lines[i];
    if (lines.size() > shown) text += kNewline + QStringLiteral("and %1 more").arg(lines.size() - shown);
    return text;
}

QString failureLines(const QList<TransferResult::Failure>& failures) {
    QStringList lines;
    for (const TransferResult::Failure& f : failures) lines.append(f.name + QStringLiteral(" - ") + f.reason);
    return nameLines(lines);
}

}  // namespace

QString shownPath(const QString& path, const QProcessEnvironment& environment) {
    const QString home = QDir::cleanPath(environment.value(QStringLiteral("HOME")));
    if (!QDir::isAbsolutePath(home) || home == QLatin1String("/")) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString installQuestion(const QString& folder) {
    const QString where = folder.isEmpty() ? QStringLiteral("your autostart folder") : folder;
    return QStringLiteral("This will move the programs that start at logon from ") + where + kNewline +
           QStringLiteral("into Velmora's launch list, which starts them from then on.") + kNewline +
           kNewline + QStringLiteral("Are you sure you want to do that now ?");
}

bool summaryWarns(const TransferResult& result) {
    return !result.error.isEmpty() || !result.failed.isEmpty() || !result.listFull.isEmpty();
}

QString transferSummary(const TransferResult& result) {
    if (!result.error.isEmpty()) return result.error;
    const QString folder = result.shownFolder.isEmpty() ? result.folder : result.shownFolder;
    QString text;
    const auto paragraph = [&](const QString& more) {
        if (!text.isEmpty()) text += QString(kNewline) + kNewline;
        text += more;
    };

    if (result.cancelled) {
        // First, so that the rest reads as what was done up to there.
        paragraph(result.entriesDone == 0
                      ? TransferSummary::tr("Install was cancelled before the first entry.")
                      : TransferSummary::tr("Install was cancelled after entry %1 of %n.", nullptr,
                                            result.entryCount)
                            .arg(result.entriesDone));
    }
    const qsizetype count = result.moved.size();
    if (count == 0) {
        paragraph(QStringLiteral("No entries moved from ") + folder + QLatin1Char('.'));
    } else {
        QStringList lines;
        for (const TransferResult::Moved& m : result.moved) {
            QString line = m.description + QStringLiteral(" (") + m.name + QLatin1Char(')');
            if (m.delay > 0) {
                const QString seconds =
                    m.delay == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(m.delay);
                line += m.delayKept
                            ? QStringLiteral(" - starts %1 later, as its autostart delay asks").arg(seconds)
                            : QStringLiteral(" - starts without its autostart delay of ") + seconds;
            }
            lines.append(line);
        }
        paragraph((count == 1 ? QStringLiteral("1 entry moved from ")
                              : QStringLiteral("%1 entries moved from ").arg(count)) +
                  folder + QStringLiteral(" into the launch list:") + nameLines(lines));
    }
    if (!result.failed.isEmpty()) {
        paragraph(QStringLiteral("These entries could not be moved; they stay in ") + folder +
                  QStringLiteral(" and start from there as before:") + failureLines(result.failed));
    }
    if (!result.listFull.isEmpty()) {
        paragraph(listFullMessage(QStringLiteral("these entries; they stay in ") + folder +
                                  QStringLiteral(" and start from there as before:")) +
                  nameLines(result.listFull));
    }

    if (!result.notReached.isEmpty()) {
        paragraph(
            TransferSummary::tr("Not reached, these stay in %1 and start from there as before:").arg(folder) +
            nameLines(result.notReached));
    }

    QList<TransferResult::Failure> stay;
    if (!result.launcherEntryWithdrawn)
        stay.append(
            {kLauncherEntryName, QStringLiteral("Velmora's own entry, which starts the launch list")});
    for (const TransferResult::Failure& f : result.switchedOff)
        stay.append({f.name, QStringLiteral("switched off (") + f.reason + QLatin1Char(')')});
    for (const TransferResult::Failure& f : result.startsNothing)
        stay.append({f.name, QStringLiteral("starts nothing (") + f.reason + QLatin1Char(')')});
    for (const TransferResult::Failure& f : result.notStarted)
        stay.append({f.name, QStringLiteral("would not start from the launch list: ") + f.reason});
    for (const TransferResult::Failure& f : result.left)
        stay.append({f.name, QStringLiteral("not an entry that can be moved: ") + f.reason});
    if (!stay.isEmpty())
        paragraph(QStringLiteral("These stay in ") + folder + QLatin1Char(':') + failureLines(stay));

    if (result.launcherEntryWithdrawn) {
        paragraph(TransferSummary::tr("As nothing moved, Velmora's own entry was taken out of %1 again: "
                                      "logons start what they started before.")
                      .arg(folder));
    }
    if (count > 0) paragraph(QStringLiteral("\"velmora /uninstall\" gives the moved entries back."));
    if (!result.failed.isEmpty()) paragraph(QStringLiteral("Install stays available to try again."));
    else if (result.cancelled) paragraph(TransferSummary::tr("Install stays available to move the rest."));
    return text;
}

QString uninstallSummary(const UninstallResult& result) {
    if (!result.error.isEmpty()) return result.error;
    const QString folder = result.shownFolder.isEmpty() ? result.folder : result.shownFolder;
    QString text;
    if (result.restored.isEmpty()) {
        text = QStringLiteral("No moved entries were waiting to go back.");
    } else {
        text = (result.restored.size() == 1
                    ? QStringLiteral("1 entry is back in ")
                    : QStringLiteral("%1 entries are back in ").arg(result.restored.size())) +
               folder + QLatin1Char('.');
    }
    if (result.launcherEntryKept.isEmpty() && !result.launcherEntryNeeded)
        text +=
            kNewline +
            QStringLiteral("Velmora no longer starts at logon; tasks you added yourself stay in its list.");
    if (!result.kept.isEmpty()) {
        text += QString(kNewline) + kNewline + QStringLiteral("These stay in ") + result.movedFolder +
                QStringLiteral(" and in the launch list:") + failureLines(result.kept);
    }
    if (result.launcherEntryNeeded) {
        text += QString(kNewline) + kNewline + folder + QLatin1Char('/') + kLauncherEntryName +
                QStringLiteral(" stays, so that the entries that could not go back still start at logon.");
    }
    if (!result.launcherEntryKept.isEmpty()) {
        text += QString(kNewline) + kNewline + QStringLiteral("Unable to remove ") + folder +
                QLatin1Char('/') + kLauncherEntryName + QStringLiteral(" - ") + result.launcherEntryKept;
    }
    return text;
}

}  // namespace velmora
