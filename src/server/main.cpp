// meadow-server: the page and the rooms on one port. See usage() in Settings.cpp.
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>

#include "Server.h"
#include "Settings.h"
#include "Store.h"

int main(int argc, char **argv) {
    const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << usage();
        return 0;
    }
    if (!parsed.settings) {
        std::cerr << "meadow-server: " << parsed.error << "\n" << usage();
        return 2;
    }
    const Settings &settings = *parsed.settings;
    std::signal(SIGPIPE, SIG_IGN);
    // Every open connection is a file descriptor: as many as the system lets this process have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    try {
        const auto store = openStore(settings.database);
        boost::asio::io_context context(1);
        Server server(context, settings, *store);
        boost::asio::signal_set stops(context, SIGINT, SIGTERM);
        stops.async_wait([&](boost::system::error_code, int) {
            server.stop();
            context.stop();
        });
        const bool v6 = settings.listenAddress.find(':') != std::string::npos;
        const char *scheme = settings.tlsCertificate.empty() ? "http" : "https";
        std::cout << "Meadow is served at " << scheme << "://" << (v6 ? "[" : "")
                  << settings.listenAddress << (v6 ? "]" : "") << ":" << server.port()
                  << "/ (Ctrl+C stops)" << std::endl;
        // A fault that escapes a handler is told and the server goes on: no request stops it.
        while (true) {
            try {
                context.run();
                break;
            } catch (const std::exception &fault) {
                std::cerr << "meadow-server: " << fault.what() << "\n";
            }
        }
    } catch (const std::exception &fault) {
        std::cerr << "meadow-server: " << fault.what() << "\n";
        return 1;
    }
    return 0;
}
