#pragma once

// Placeholder until the refresh state lands.

class RefreshBloc {};
