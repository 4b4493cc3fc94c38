// extra/extra.cpp
