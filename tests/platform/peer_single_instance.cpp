// A stand-in for the player's start, run by the single-instance tests.
//
//   peer_single_instance start <identity> [arguments...]
//       Like the player's entry: with the lock held by another instance and a
//       first argument other than "RELOAD", hands the arguments over (when there
//       are any) and exits 0, printing "sent" or "unanswered". Otherwise it is the
//       player: hands its own arguments to itself, serves, and quits when asked to clear the playlist.
//   peer_single_instance hold <identity>
//       Takes the lock, prints "locked" and never serves.
//
// Events go to stdout one per line: "listening", or a message as JSON.

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace tavlo;

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print(const HandOver &message, bool toSelf)
{
    QJsonObject object;
    object[QStringLiteral("code")] = int(message.code);
    object[QStringLiteral("cwd")] = message.workingDirectory;
    object[QStringLiteral("args")] = QJsonArray::fromStringList(message.arguments);
    object[QStringLiteral("self")] = toSelf;
    say(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    const QString mode = args.takeFirst();
    SingleInstance instance(args.takeFirst());

    if (mode == QLatin1String("hold")) {
        if (!instance.acquire())
            return 3;
        say("locked");
        return app.exec();
    }
    if (mode != QLatin1String("start"))
        return 2;

    const bool alone = instance.acquire();
    if (!alone && args.value(0) != QLatin1String("RELOAD")) {
        if (!args.isEmpty())
            say(instance.send(handOverFor(args, false)) ? "sent" : "unanswered");
        return 0;
    }

    QObject::connect(&instance, &SingleInstance::listening, [] { say("listening"); });
    QObject::connect(&instance, &SingleInstance::received, [&app](const HandOver &message) {
        print(message, false);
        if (message.code == HandOverCode::ClearPlaylist)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    if (!args.isEmpty())
        print(handOverFor(args, true), true);
    instance.listen();
    return app.exec();
}
