/*
 * Starts the toolkit, then holds the window until Run returns.
 */
#include "program.h"
#include "startup.h"

int main(int, char** argv) {
    toolkit::Application application(argv[0]);
    const auto window = app::Start();
    return application.Run();
}
