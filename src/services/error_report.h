// The report of abnormal ends, installed as an exit procedure.
#pragma once

namespace octavo {

struct Reader;

void install_error_report(Reader& r);

} // namespace octavo
