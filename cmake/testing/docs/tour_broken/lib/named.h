// lib/named.h
