# What the longest tests cost, in seconds of one run of all tests side by
# side, for ctest's order on a build that has not run them yet: with no
# times of its own it would start them as they come, and the longest, left
# to the end, would keep the run going on one core while the others idle.
# Only the order matters; a later run orders by the times it measured.
# Read by ctest after the tests are found (TEST_INCLUDE_FILES).
set(velmo_test_costs
    PlaythroughKilled.KilledAtTenMomentsEachStartResumesTheLastSavedProgressFromUndamagedFiles 360
    PlaythroughDamagedSaves.EachDamagedSaveFolderStartsTheGameAndTellsThePlayer 282
    PatchedFramesChecked.EveryScreenOfAFirstStartShowsWhatWholeFramesShow 250
    Playthrough.ALevelWonAfterABuildingFinishesIt 201
    Playthrough.AFirstStartPlaysTheAdventureAndTheMenuAndASecondStartResumesIt 192
    FirstStart.TheTrophyRoomFromEverySceneMoreGamesQuickClicksAndNoContentNotFound 109
    MenuFlows.EveryWayOutLeavesWithItsResult 79
    MenuModesWindow.ABlitzRunAndATourneyLevelPlayedFromTheirMenus 74
    ShopWindow.EachPuzzleIsPlayedByMouseInThePlanDialogAndEachShopDialogShows 68
    LookScreens.InTheThirdEpochTheResultTheShopAndTheCityRead 90
    LookScreens.AtTheEndOfTheFirstEpochTheCityIsCelebrated 60
    MenuDialogsGenerator.SameBytesEveryRunAndWhereTheScriptCuts 56
    ShopSceneWindow.APlanWonABuildingBuiltAnEpochCelebrated 54
    PauseReturn.ALevelLeftFromThePauseForTheMenuIsEnteredAgainAndPlays 53
    PauseReturn.ABonusLevelLeftFromThePauseWithAHammerHeldIsEnteredAgainAndPlays 40
    LookScreens.InTheThirdEpochALostLevelReads 51
    MenuScreen.AFirstStartNamesThePlayerPlaysAndExitsAndTheSecondStartKnowsThem 49
    LookScreens.InTheThirdEpochTheMenuAndTheTrophiesRead 49
    LookScreens.AtTheStartOfTheCampaignEveryTextReads 46
    LevelCheck 72
    BonusWindow.EveryBonusPlaysOnTheBoardAndIsShot 42
    CityWindow.TheCityGrowsOnItsCoast 40
    CampaignCheck.TheEconomyLastsTheCampaignAtASteadyPace 39
    GameDialogsScreen.EachPanelAndDialogOpensShowsAndLeavesByItsControls 36
    GameSceneWindow.PlaysALevelWithTheMouseAndGoesOnToTheNext 31
    BoardWindow.PlaysWithTheMouseAndOpensAndCloses 30
    ShopSceneWindow.EveryConstructionsInfoLiesWholeInItsFrame 28
    BoardWindow.TheLightWaveSweepsTheTilesAndTheLastPlatesGlow 25
    MenuFlows.ANoticeKeptWhileTheMenuShowsReachesThePlayerOnTheWayBack 21
    MenuDialogsScreen.EachPanelAndDialogOpensShowsAndAnswersItsButtons 20
    TrophyRoomScreen.EarnedAndUnearnedTrophiesTheHintTheLoginAndAnError 19
    MenuFlows.FirstStartNamesAPlayerThenPlayLeadsThroughTheIntroAndTheEpochsToTheGame 19
    ShopSceneWindow.AClickOnTheShopAFewTenthsAfterTheTrophyRoomsBackIsActedOn 19
    CommonDialogsScreen.EachDialogOpensShowsAndClosesByItsIds 17
    IntroScreen.PlaysToItsEndFromThePackage 16
    MenuFlows.TheProfileListNeverLeavesTheMenuWithoutACurrentPlayer 16
    BoardWindow.RisingNumbersReadOverGemsPlatesLocksAndFreezes 15
    LayerCheck.JudgesEachInclude 14
    MenuFlows.TheExtrasMenuComesBackWhileThePlayerIsInExtras 13
    IntroScreen.AClickSkipsASceneAndEscapeCloses 12
    MenuFlows.ANoticeTheSystemCannotShowIsShownInTheGameThenThePlayerIsAsked 12
    GameControlsScreen.ACupIsEarnedTheMouseLightsOneAndRocketsBurstOverThem 12
    Program.RunsThroughKeepsTheOptionsAndASecondCopyStepsBack 11
    WideScreenWindow.SidePicturesFillTheBarsBesideTheLoading 11
    ProgramCopy.ACrashReportWhileLoadingEndsWithAFailure 11
    SplashScreen.PagesShowTheBarFillsAndTheRunEndsCleanly 11
    MenuModesScreen.TheBlitzScreenShowsRecordsCupsAndARunInProgress 11
    ControlsDialog.APlayerChangesEveryControlWithMouseAndKeys 10
    MenuFlows.AGameEndsInTheMenuOfItsMode 10
    Object3dFrameTest.AThousandFramesKeepNodesTexturesAndMeshesFlat 9
    ExtrasGenerator.TheFoldersBesideTheProgramAreTheGeneratorsOwn 9
    MenuFlows.AWayToAMissingSceneStaysShut 9
    ControlsGenerator.SameBytesEveryRunAndAsTheBuild 8
    IrrlichtRenderTest.AThousandFramesLeaveNothingBehind 8
    LayerCheck.RefusesCyclesBetweenParts 7
    MenuFlows.AClickOnTheExtrasMenuWhileItShowsAgainAfterThePagesIsKept 7
    BoardGenerators.ARecipeThatBreaksTheRulesStopsTheRun 7
    BoardGenerators.SameBytesEveryRunAndAsTheBuild 6
    GameControlsScreen.TheMoreGamesPagesComeOutOfBlackAndTurn 6
    MenuModesScreen.TheTourneyScreenShowsMedalsInformationAndTheBonusChooser 5
    BoardGenerators.LevelsThatBreakTheRulesAreRefused 5
)
while(velmo_test_costs)
    list(POP_FRONT velmo_test_costs name cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
endwhile()
