// lib/pair.cpp
