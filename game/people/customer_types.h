// The party colours and party states, shared by the customer types, the parties, the chairs
// and everything tinted by a customer colour.
#pragma once

// A fixed underlying type: data and window styles pass any number, which stays a valid value.
enum eCustomerColors : int {
    kCustomerRed = 0,
    kCustomerBlue = 1,
    kCustomerGreen = 2,
    kCustomerYellow = 3,
    kCustomerPurple = 4,
    kCustomerGrey = 5,
    kCustomerBlack = 6,
    kNumCustomerColors = 7,
};

enum eCustomerStates : int {
    kStateInLine = 0,
    kStateReadingMenu = 1,
    kStateReadyToOrder = 2,
    kStateWaitingForFood = 3,
    kStateEating = 4,
    kStateWantsDessert = 5,
    kStateEatingDessert = 6,
    kStateWantsCheck = 7,
    kStatePaying = 8,
    kStateLeaving = 9,
    kStateLeavingAngry = 10,
    kStateSnackRequest = 11,
    kStatePhotoRequest = 12,
    kNumCustomerStates = 13,
};
