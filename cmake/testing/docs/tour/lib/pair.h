// lib/pair.h
