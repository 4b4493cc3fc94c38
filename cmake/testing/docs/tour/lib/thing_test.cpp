// lib/thing_test.cpp
