// lib/named.cpp
