// lib/testing/helper.h
