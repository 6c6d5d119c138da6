"""Child side of users.run_as: runs one function of a case file and writes its result."""

import json
import os
import runpy
import sys
import traceback
from pathlib import Path

from . import artifacts, program


def main(request_path, result_path):
    request = json.loads(Path(request_path).read_text())
    try:
        namespace = runpy.run_path(request["file"], run_name="tamlo_e2e_as_user")
        value = namespace[request["function"]](*request["args"])
        answer = {"ok": True, "value": value}
    except BaseException:  # noqa: BLE001 - everything goes back to the calling case
        answer = {"ok": False, "error": traceback.format_exc()}
        folder = os.environ.get("TAMLO_E2E_ARTIFACTS")
        if folder:
            artifacts.save_failure_artifacts(Path(folder), program.running_programs())
    finally:
        program.stop_all_programs()
    Path(result_path).write_text(json.dumps(answer))


if __name__ == "__main__":
    main(*sys.argv[1:3])
