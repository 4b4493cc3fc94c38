// lib/lonely.h
