# Tests of the polyarc tool (included from tools/CMakeLists.txt).
